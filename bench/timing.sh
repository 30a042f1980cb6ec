# Sourced by the benchmark scripts (bench/run-all.sh does not run it): timed runs that hold still
# on a busy machine. Before each timed run, dirty pages are written out and the pages of the
# files the run reads are dropped from the page cache, the same way for both sides; the two
# sides alternate, ROUNDS times (default 5), and each side's median is the figure. The spread
# (lowest, median, highest of each side) goes to stderr.
#
#   BENCH_DROP=(FILE_OR_FOLDER...)   what every timed run starts without in the page cache
#   BENCH_BEFORE=COMMAND             run untimed before each settling (say, removing an output)
#   bench_alternate NAME_A NAME_B    prints "MEDIAN_A MEDIAN_B" (seconds); NAME_* are commands
#   bench_median NAME                prints one command's median alone

BENCH_ROUNDS=${BENCH_ROUNDS:-5}
BENCH_DROP=()
BENCH_BEFORE=

# Writes out dirty pages, then drops the cached pages of every file of BENCH_DROP
# (posix_fadvise DONTNEED, which needs no root): each run starts from the disk alike, and the
# rest of the machine keeps its page cache.
bench_settle() {
  sync
  [ ${#BENCH_DROP[@]} -gt 0 ] || return 0
  python3 - "${BENCH_DROP[@]}" <<'PY' || true
import os, sys
def drop(path):
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
for top in sys.argv[1:]:
    if os.path.isdir(top):
        for folder, _, names in os.walk(top):
            for name in names:
                drop(os.path.join(folder, name))
    else:
        drop(top)
PY
}

# Wall seconds of one settled run of a command, its output discarded.
bench_once() {
  local s e
  [ -z "$BENCH_BEFORE" ] || $BENCH_BEFORE
  bench_settle
  s=$(date +%s.%N)
  "$@" > /dev/null
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f\n", e - s }'
}

# The median of the numbers given; with a label, "label: lowest median highest" to stderr.
bench_summary() {
  local label=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v label="$label" '
    { v[NR] = $1 }
    END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s: lowest %.3f median %.3f highest %.3f s (%d runs)\n", label, v[1], m, v[NR], NR > "/dev/stderr"
      printf "%.6f\n", m
    }'
}

bench_alternate() {
  local a=() b=() i
  for ((i = 0; i < BENCH_ROUNDS; i++)); do
    a+=("$(bench_once "$1")")
    b+=("$(bench_once "$2")")
  done
  echo "$(bench_summary "$1" "${a[@]}") $(bench_summary "$2" "${b[@]}")"
}

bench_median() {
  local a=() i
  for ((i = 0; i < BENCH_ROUNDS; i++)); do a+=("$(bench_once "$1")"); done
  bench_summary "$1" "${a[@]}"
}
