#!/usr/bin/env bash
# Peak resident memory (getrusage's maxrss, through time -f %M and bench/link_memory):
#  1. `korvane-cli page` over generated VKontakte audio pages of about 1 MB and 10 MB;
#  2. a link list of 10,000 and 100,000 links with its pane rendered (bench/link_memory).
# Memory that grows linearly gives a ratio near 10 between the larger and the smaller input, less
# what the program holds before any input. Prints bytes per link and, last, one line per ratio:
# NAME <TAB> LARGER <TAB> SMALLER <TAB> RATIO (bytes, not seconds; bench/run-all.sh).
# Usage: bench/memory_bench.sh [path/to/korvane-cli]   (link_memory is looked for beside it)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/bin/korvane-cli}
links=$(dirname "$cli")/link_memory
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }
[ -x "$links" ] || { echo "no link_memory at $links (build it first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time" >&2; exit 2; }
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
peak() {  # body-file: peak resident bytes of one page run
  /usr/bin/time -f %M -o "$work/kib" "$cli" page --url "http://vkontakte.ru/audio.php?id=8901234" --body "$1" \
    --state-dir "$work" > /dev/null
  echo $(($(cat "$work/kib") * 1024))
}

printf '' > "$work/empty.htm"
page 3400 "$work/1mb.htm"
page 34000 "$work/10mb.htm"
base=$(peak "$work/empty.htm")
one=$(peak "$work/1mb.htm")
ten=$(peak "$work/10mb.htm")
ratio() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { printf "%.2f", (a - c) / (b - c) }'; }
size1=$(stat -c %s "$work/1mb.htm")
size10=$(stat -c %s "$work/10mb.htm")
printf 'korvane-cli page: empty %d B, %d B page %d B, %d B page %d B peak resident (input ratio %s)\n' \
  "$base" "$size1" "$one" "$size10" "$ten" "$(awk -v a="$size10" -v b="$size1" 'BEGIN { printf "%.2f", a / b }')"

read -r n1 text1 pane1 before1 after1 < <("$links" 10000)
read -r n2 text2 pane2 before2 after2 < <("$links" 100000)
for run in "$n1 $text1 $pane1 $before1 $after1" "$n2 $text2 $pane2 $before2 $after2"; do
  read -r n text pane before after <<< "$run"
  awk -v n="$n" -v t="$text" -v p="$pane" -v b="$before" -v a="$after" 'BEGIN {
    printf "link list, %d links: %.0f B a link, of which texts %.0f B, pane page %.0f B, the rest %.0f B\n",
      n, (a - b) / n, t / n, p / n, (a - b - t - p) / n }'
done

printf 'peak resident bytes, korvane-cli page 10 MB (peer: the same, 1 MB)\t%d\t%d\t%s\n' "$ten" "$one" \
  "$(ratio "$ten" "$one" "$base")"
printf 'peak resident bytes, link list 100,000 links (peer: the same, 10,000)\t%d\t%d\t%s\n' \
  "$((after2 - before2))" "$((after1 - before1))" "$(ratio "$after2" "$after1" "$before1")"
