#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need. Non-interactive.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libzip-dev libsodium-dev libpcap-dev zlib1g-dev libxml2-dev
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools libqt6opengl6-dev
  nginx-light xvfb xauth openbox libxcb1-dev file curl python3 libcap2-bin
  libpugixml-dev libavformat-dev libavcodec-dev libavutil-dev libssl-dev ffmpeg
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
