#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite; then builds the
# cores, korvane-cli and their tests under AddressSanitizer and UBSan and runs those tests.
# Both runs happen even when the first fails; the exit status is non-zero if either failed.
# KORVANE_STRICT_WARNINGS and KORVANE_WARNINGS_AS_ERRORS (ON/OFF, default OFF) pass through to
# both builds; .ci/run sets both ON.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
status=0
warnings=(-DKORVANE_STRICT_WARNINGS="${KORVANE_STRICT_WARNINGS:-OFF}"
          -DKORVANE_WARNINGS_AS_ERRORS="${KORVANE_WARNINGS_AS_ERRORS:-OFF}")
bash scripts/build.sh default "${warnings[@]}"
QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
  ctest --preset default -j "$(nproc)" --timeout 600 || status=1
bash scripts/build.sh asan "${warnings[@]}"
ctest --preset asan -j "$(nproc)" --timeout 600 || status=1
exit $status
