#!/usr/bin/env bash
# Installs the traffic watcher's capture helper as Wireshark's dumpcap is installed: owned by
# root, group korvane-sniffer, mode 0750, with the raw-capture right only (the "any" device needs
# no promiscuous mode). Adds the invoking user to the group (effective from the next login) and
# removes the copy again when the system refuses capture (a container without the capability).
# Usage (as root): scripts/install-sniffer.sh path/to/built/korvane-sniffer
# Exit 0 installed or already current, 1 refused by the system (nothing left installed), 2 usage.
set -euo pipefail
src=${1:-}
dest=/usr/local/libexec/korvane/korvane-sniffer
group=korvane-sniffer
[ -n "$src" ] && [ -x "$src" ] || { echo "usage: $0 path/to/korvane-sniffer" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: must run as root" >&2; exit 2; }
command -v setcap >/dev/null || { echo "$0: setcap missing (package libcap2-bin)" >&2; exit 2; }

getent group "$group" >/dev/null || groupadd --system "$group"
user=${SUDO_USER:-$(id -un)}
if [ "$user" != root ] && ! id -nG "$user" | tr ' ' '\n' | grep -qx "$group"; then
  usermod -a -G "$group" "$user"
  echo "korvane-sniffer: $user joins the group $group (from the next login)"
fi

if [ -f "$dest" ] && cmp -s "$src" "$dest" &&
   [ "$(stat -c '%U:%G:%a' "$dest")" = "root:$group:750" ] &&
   getcap "$dest" | grep -q 'cap_net_raw=ep'; then
  echo "korvane-sniffer: $dest is current"
  exit 0
fi
install -d -m 0755 "$(dirname "$dest")"
tmp=$(mktemp "$(dirname "$dest")/.korvane-sniffer.XXXXXX")
install -m 0750 -o root -g "$group" "$src" "$tmp"
setcap cap_net_raw=ep "$tmp"
mv -f "$tmp" "$dest"
# Checked as the group's member would run it: without root's own capabilities.
if ! setpriv --reuid=nobody --regid="$group" --clear-groups --inh-caps=-all "$dest" --check >/dev/null 2>&1 &&
   ! "$dest" --check >/dev/null 2>&1; then
  rm -f "$dest"
  echo "korvane-sniffer: this system refuses packet capture; the traffic watcher stays off" >&2
  exit 1
fi
echo "korvane-sniffer: installed $dest (root:$group 0750, cap_net_raw=ep)"
