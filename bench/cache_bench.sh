#!/usr/bin/env bash
# Cache benchmarks, each a ratio measured side by side in one run:
#  1. `korvane-cli cache list --kinds '*'` over a generated tree of 100,000 small files against
#     `file --mime-type -b` (libmagic) over the same files;
#  2. `korvane-cli cache save` of a 1 GiB cache file against `cp` of the same file.
# Usage: bench/cache_bench.sh [path/to/korvane-cli]   (FILES=N changes the tree's size)
# Everything is generated under /tmp and deleted afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build-cache/bin/korvane-cli}
files=${FILES:-100000}
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }
command -v file >/dev/null || { echo "needs file(1)" >&2; exit 2; }
work=$(mktemp -d /tmp/cache-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Best of three wall-clock runs, in seconds.
best() {
  local best_t=""
  for _ in 1 2 3; do
    local s e t
    s=$(date +%s.%N)
    "$@" >/dev/null
    e=$(date +%s.%N)
    t=$(awk -v s="$s" -v e="$e" 'BEGIN { print e - s }')
    if [ -z "$best_t" ] || awk -v t="$t" -v b="$best_t" 'BEGIN { exit !(t < b) }'; then best_t=$t; fi
  done
  echo "$best_t"
}

echo "generating $files files..."
python3 - "$work/tree" "$files" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
heads = [b"FLV\x01\x05\x00\x00\x00\x09", b"ID3\x03\x00\x00\x00\x00\x00\x00", b"\x00\x00\x00\x18ftypisom",
         b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", b"GIF89a\x01\x00", b"\xff\xd8\xff\xe0\x00\x10JFIF",
         b"<!doctype html><html>", b"{\"json\": true}"]
r = random.Random(7)
for i in range(n):
    d = os.path.join(root, "%02x" % (i % 256))
    if i < 256: os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "%016x_0" % r.getrandbits(64)), "wb") as f:
        f.write(heads[i % len(heads)] + r.randbytes(r.randrange(100, 2000)))
PY

list_ours() { "$cli" cache list --folder "$work/tree" --kinds '*'; }
list_file() { find "$work/tree" -type f -print0 | xargs -0 file --mime-type -b; }
[ "$(list_ours | wc -l)" = "$files" ] || { echo "cache list did not list every file" >&2; exit 1; }
t_ours=$(best list_ours)
t_file=$(best list_file)
printf 'cache list, %d files: korvane-cli %.3f s, file --mime-type %.3f s, ratio %.3f\n' \
  "$files" "$t_ours" "$t_file" "$(awk -v a="$t_ours" -v b="$t_file" 'BEGIN { print a / b }')"
rm -rf "$work/tree"

echo "generating 1 GiB..."
mkdir -p "$work/cache" "$work/out"
head -c 1073741824 /dev/urandom >"$work/cache/0123456789abcdef_0"
save_ours() { rm -f "$work/out/ours"; "$cli" cache save --folder "$work/cache" --size 1073741824 --to "$work/out/ours"; }
save_cp() { rm -f "$work/out/cp"; cp "$work/cache/0123456789abcdef_0" "$work/out/cp"; }
t_ours=$(best save_ours)
t_cp=$(best save_cp)
cmp "$work/cache/0123456789abcdef_0" "$work/out/ours" || { echo "saved copy differs" >&2; exit 1; }
printf 'cache save, 1 GiB: korvane-cli %.3f s, cp %.3f s, ratio %.3f\n' \
  "$t_ours" "$t_cp" "$(awk -v a="$t_ours" -v b="$t_cp" 'BEGIN { print a / b }')"
