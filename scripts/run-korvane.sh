#!/usr/bin/env bash
# Installs what is needed, builds and starts Korvane from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Warnings never stop this build (a newer compiler may add some); CI's builds make them errors.
bash scripts/build.sh default -DKORVANE_WARNINGS_AS_ERRORS=OFF
# The traffic watcher's capture helper needs root to install; without it Korvane runs unwatched.
if [ -x build/bin/korvane-sniffer ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO bash scripts/install-sniffer.sh build/bin/korvane-sniffer || true
fi
bash scripts/install-desktop-entries.sh || true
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
