#!/usr/bin/env bash
# Installs the tools the benchmarks of bench/ compare against or measure with, beyond what the
# build and the tests need (scripts/install-deps.sh): tshark and tcpdump for the traffic run,
# valgrind for the analysis run. Non-interactive: wireshark-common's question whether users
# outside root may capture is answered "no" before it is asked. bench/run-all.sh runs this first.
set -euo pipefail
packages=(tshark tcpdump valgrind file openssl nginx-light ffmpeg curl python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
