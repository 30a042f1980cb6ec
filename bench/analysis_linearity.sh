#!/usr/bin/env bash
# Linearity of the whole page analysis as a user runs it: `korvane-cli page` over a generated
# VKontakte audio list of N rows and of 10*N rows. Prints two ratios of the larger run to the
# smaller: instructions executed (callgrind, repeatable whatever else the machine does) and wall
# time (the median of five runs, the two pages alternating), each less the same measure for an empty page (the program's start).
# About 10 means linear; wall time also feels the larger page's memory outgrowing the caches.
# Usage: bench/analysis_linearity.sh [path/to/korvane-cli] [N]   (default build/bin/korvane-cli, 1000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/bin/korvane-cli}
n=${2:-1000}
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

page() {  # rows file
  awk -v rows="$1" 'BEGIN {
    printf "<BODY><DIV id=audios><TABLE><TBODY>\r\n";
    for (i = 0; i < rows; i++)
      printf "<TR><TD><IMG onclick=\"return operate(%d,%d,8901234,%c%da9f2c0e1%c,215);\" src=\"images/play.gif\"></TD><TD class=info><B id=performer%d><A href=\"/search.php?q=Artist%d\">Artist %d</A></B> - <SPAN id=title%d>Song number %d</SPAN><DIV class=duration>3:%d</DIV></TD></TR>\r\n", i, 1000 + i % 900, 39, i, 39, i, i, i, i, i, 10 + i % 50;
    printf "</TBODY></TABLE></DIV></BODY>";
  }' > "$2"
}

run() {  # body-file
  "$cli" page --url "http://vkontakte.ru/audio.php?id=8901234" --body "$1" --state-dir "$work"
}

instructions() {  # body-file
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    "$cli" page --url "http://vkontakte.ru/audio.php?id=8901234" --body "$1" --state-dir "$work" \
    >/dev/null 2>"$work/vg.log"
  awk '/^summary:/ {print $2}' "$work/cg.out"
}

. "$here/bench/timing.sh"
page_empty() { run "$work/empty.html"; }
page_small() { run "$work/small.html"; }
page_large() { run "$work/large.html"; }

page 0 "$work/empty.html"
page "$n" "$work/small.html"
page $((n * 10)) "$work/large.html"
small_rows=$(run "$work/small.html" | wc -l)
large_rows=$(run "$work/large.html" | wc -l)
[ "$small_rows" -eq "$n" ] && [ "$large_rows" -eq $((n * 10)) ] ||
  { echo "expected $n and $((n * 10)) entries, got $small_rows and $large_rows" >&2; exit 3; }

i0=$(instructions "$work/empty.html")
is=$(instructions "$work/small.html"); il=$(instructions "$work/large.html")
t0=$(bench_median page_empty)
read -r ts tl < <(bench_alternate page_small page_large)
ratio() { awk -v z="$1" -v a="$2" -v b="$3" 'BEGIN {d = a - z; printf "%.2f", (d > 0 ? (b - z) / d : 0)}'; }
echo "rows         $n -> $((n * 10))"
echo "instructions $is -> $il (start $i0)  ratio $(ratio "$i0" "$is" "$il")"
awk -v s="$ts" -v l="$tl" -v z="$t0" 'BEGIN { printf "wall ms      %.0f -> %.0f (start %.0f)", s * 1000, l * 1000, z * 1000 }'
echo "  ratio $(ratio "$t0" "$ts" "$tl")"
# The same as a ratio line for bench/run-all.sh: seconds beyond the program's start.
printf 'page analysis %d rows (peer: the same, %d rows)\t%.3f\t%.3f\t%s\n' "$((n * 10))" "$n" \
  "$(awk -v a="$tl" -v z="$t0" 'BEGIN { print a - z }')" "$(awk -v a="$ts" -v z="$t0" 'BEGIN { print a - z }')" \
  "$(ratio "$t0" "$ts" "$tl")"
