#!/usr/bin/env bash
# Configures and builds with a preset (default: the one with the windows).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
