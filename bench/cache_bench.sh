#!/usr/bin/env bash
# Cache benchmarks, each a ratio measured side by side in one run (the two alternate, each the
# median of five settled runs; see bench/timing.sh):
#  1. `korvane-cli cache list --kinds '*'` over a generated tree of 100,000 small files against
#     `file --mime-type -b` (libmagic) over the same files, and against bare_walk (built beside
#     korvane-cli: opens each file, reads 16 bytes, closes it), the floor for any list;
#  2. `korvane-cli cache save` of a 1 GiB cache file against `cp --reflink=never` of the same file.
# Ends with one line per ratio: NAME <TAB> OURS <TAB> PEER <TAB> OURS/PEER (bench/run-all.sh).
# Usage: bench/cache_bench.sh [path/to/korvane-cli]   (FILES=N changes the tree's size)
# Everything is generated under /tmp and deleted afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bin/korvane-cli}
bare=$(dirname "$cli")/bare_walk
files=${FILES:-100000}
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }
[ -x "$bare" ] || { echo "no bare_walk at $bare (build it first)" >&2; exit 2; }
command -v file >/dev/null || { echo "needs file(1)" >&2; exit 2; }
work=$(mktemp -d /tmp/cache-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

. "$here/timing.sh"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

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
list_bare() { "$bare" "$work/tree"; }
[ "$(list_ours | wc -l)" = "$files" ] || { echo "cache list did not list every file" >&2; exit 1; }
BENCH_DROP=("$work/tree")
read -r t_ours t_file < <(bench_alternate list_ours list_file)
read -r t_ours2 t_bare < <(bench_alternate list_ours list_bare)
printf 'cache list, %d files: korvane-cli %.3f s, file --mime-type %.3f s, ratio %.3f\n' \
  "$files" "$t_ours" "$t_file" "$(ratio "$t_ours" "$t_file")"
printf 'cache list, %d files: korvane-cli %.3f s, bare walk %.3f s, ratio %.3f\n' \
  "$files" "$t_ours2" "$t_bare" "$(ratio "$t_ours2" "$t_bare")"
rm -rf "$work/tree"

echo "generating 1 GiB..."
mkdir -p "$work/cache" "$work/out"
head -c 1073741824 /dev/urandom >"$work/cache/0123456789abcdef_0"
save_ours() { "$cli" cache save --folder "$work/cache" --size 1073741824 --to "$work/out/ours"; }
save_cp() { cp --reflink=never "$work/cache/0123456789abcdef_0" "$work/out/cp"; }
# Neither copy pays for removing or writing back the one before it.
remove_copies() { rm -f "$work/out/ours" "$work/out/cp"; }
BENCH_DROP=("$work/cache")
BENCH_BEFORE=remove_copies
read -r t_save t_cp < <(bench_alternate save_ours save_cp)
BENCH_BEFORE=
save_ours > /dev/null  # the runs above removed every copy but the last
cmp "$work/cache/0123456789abcdef_0" "$work/out/ours" || { echo "saved copy differs" >&2; exit 1; }
printf 'cache save, 1 GiB: korvane-cli %.3f s, cp --reflink=never %.3f s, ratio %.3f\n' \
  "$t_save" "$t_cp" "$(ratio "$t_save" "$t_cp")"

printf 'cache list %d files (peer: file --mime-type -b)\t%.3f\t%.3f\t%s\n' "$files" "$t_ours" "$t_file" \
  "$(ratio "$t_ours" "$t_file")"
printf 'cache list %d files (peer: bare walk, 16 bytes a file)\t%.3f\t%.3f\t%s\n' "$files" "$t_ours2" \
  "$t_bare" "$(ratio "$t_ours2" "$t_bare")"
printf 'cache save 1 GiB (peer: cp --reflink=never)\t%.3f\t%.3f\t%s\n' "$t_save" "$t_cp" \
  "$(ratio "$t_save" "$t_cp")"
