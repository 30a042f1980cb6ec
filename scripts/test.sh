#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite; then builds the
# cores, korvane-cli and their tests under AddressSanitizer and UBSan and runs those tests.
# Both runs happen even when the first fails; the exit status is non-zero if either failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
status=0
bash scripts/build.sh default
QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
  ctest --preset default -j "$(nproc)" --timeout 600 || status=1
bash scripts/build.sh asan
ctest --preset asan -j "$(nproc)" --timeout 600 || status=1
exit $status
