#!/usr/bin/env bash
# Puts Korvane's and Vantrel's desktop entries and icons in the user's own folders, pointing at
# this checkout's program folder; Korvane's entry offers it as a web browser.
set -euo pipefail
cd "$(dirname "$0")/.."
program="$PWD/build/bin"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"
sed "s|^Exec=korvane|Exec=$program/korvane|" korvane/shell/desktop/korvane.desktop > "$apps/korvane.desktop"
sed "s|^Exec=vantrel|Exec=$program/vantrel|" vantrel/desktop/vantrel.desktop > "$apps/vantrel.desktop"
cp korvane/shell/desktop/korvane.svg vantrel/desktop/vantrel.svg "$icons/"
command -v update-desktop-database >/dev/null && update-desktop-database "$apps" 2>/dev/null || true
