#!/usr/bin/env bash
# Installs what is needed, builds and starts Korvane from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh default
if [ -x build/bin/korvane ]; then
  [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # A screen the designed window fits on (xvfb-run's default is 640x480 at 8 bits).
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/korvane "$@"
  fi
  exec build/bin/korvane "$@"
fi
echo "The window is not built yet; the analysis runs headless:" >&2
echo "  build/bin/korvane-cli page --url ADDRESS --body FILE [--source FILE] ..." >&2
build/bin/korvane-cli --help || true
