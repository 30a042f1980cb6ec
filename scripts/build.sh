#!/usr/bin/env bash
# Configures and builds with a preset (default: the one with the windows). Further arguments go
# to the configure step, e.g. -DKORVANE_WARNINGS_AS_ERRORS=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
if [ $# -gt 0 ]; then shift; fi
# ccache speeds up rebuilds where it is installed; nothing needs it.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
