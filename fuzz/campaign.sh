#!/bin/bash
# A long fuzzing campaign in chunks of fuzz/run.sh, resumable across machines and sessions.
#
#   fuzz/campaign.sh HOURS [LANES] [CHUNK_SECONDS]
#
# Runs for HOURS (a decimal is fine), LANES fuzzers side by side (default 1), each chunk at most
# CHUNK_SECONDS long (default 1200). Each chunk's figures are appended to fuzz/campaign.tsv:
#   DATE<TAB>SECONDS<TAB>TARGET<TAB>RUNS<TAB>EDGES<TAB>CRASHES
# The tally is kept in the checkout because the corpus in build-fuzz/ does not outlive a machine,
# and the campaign's goal is counted over every chunk ever run. A target is done at 10 million
# runs, or after 4 hours when it is slower than that. Each chunk goes to the target furthest from
# its goal that no other lane holds, for no longer than its past rate says it still needs. A crash
# is reported, its target left out for the rest of the campaign, and the exit status is 1; a
# failed build gives 2. CAMPAIGN_TALLY names another tally file.
set -u

usage() {
  echo "usage: fuzz/campaign.sh HOURS [LANES] [CHUNK_SECONDS]" >&2
  exit 2
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || exit 2
[[ $# -ge 1 && $# -le 3 && $1 =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
lanes=${2:-1}
chunk=${3:-1200}
[[ $lanes =~ ^[1-9][0-9]*$ && $chunk =~ ^[1-9][0-9]*$ ]] || usage
deadline=$(awk -v h="$1" -v now="$(date +%s)" 'BEGIN { printf "%d", now + h * 3600 }')
tally=${CAMPAIGN_TALLY:-$root/fuzz/campaign.tsv}
build="$root/build-fuzz"
state="$build/campaign"
readonly goal_runs=10000000 goal_seconds=14400
# A target's first chunk is short: it gives the rate the later ones are sized by.
readonly first_chunk=300

# One build of every target before the lanes start, so their run.sh calls find nothing to rebuild
# and never build side by side in one folder.
if [[ ! -f $build/build.ninja ]]; then
  (cd "$root" && cmake --preset fuzz > /dev/null) || { echo "campaign.sh: configuring the fuzz preset failed" >&2; exit 2; }
fi
cmake --build "$build" -j "${JOBS:-2}" > "$build/campaign-build.log" 2>&1 ||
  { echo "campaign.sh: the fuzz build failed (see $build/campaign-build.log)" >&2; exit 2; }
mapfile -t targets < <(ninja -C "$build" -t targets all 2> /dev/null |
                       sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
# Campaigns may run side by side (started one after another as cores come free): a held target
# names its lane's process, and one whose process is gone is free again.
crashed="$state/crashed-$$"
mkdir -p "$state/held" "$crashed"
for held in "$state"/held/*; do
  [[ -f $held ]] && ! kill -0 "$(cat "$held")" 2> /dev/null && rm -f "$held"
done
[[ -s $tally ]] || printf 'date\tseconds\ttarget\truns\tedges\tcrashes\n' > "$tally"

# The target furthest from its goal that is neither done, held nor crashed, and the seconds it
# still needs at its past rate (a little over, so a fast target is not given a whole chunk it
# does not need), or a short first chunk without a past; nothing when none is left.
next_target() {
  for t in "${targets[@]}"; do
    [[ -e $state/held/$t || -e $crashed/$t ]] || echo "$t"
  done | awk -F'\t' -v tally="$tally" -v gr=$goal_runs -v gs=$goal_seconds -v firstChunk=$first_chunk '
    FILENAME == tally { runs[$3] += $4; secs[$3] += $2; next }
    { d = runs[$1] / gr; s = secs[$1] / gs; if (s > d) d = s
      if (d < 1 && (best == "" || d < bestDone)) { best = $1; bestDone = d } }
    END {
      if (best == "") exit
      need = gs - secs[best]
      if (runs[best] > 0) { byRate = (gr - runs[best]) * secs[best] / runs[best] * 1.05 + 5; if (byRate < need) need = byRate }
      else if (need > firstChunk) need = firstChunk
      printf "%s\t%d\n", best, need == int(need) ? need : int(need) + 1
    }' "$tally" -
}

lane() {
  local status=0 target needed seconds line lane_pid=$BASHPID
  while :; do
    seconds=$(( deadline - $(date +%s) ))
    (( seconds > chunk )) && seconds=$chunk
    (( seconds >= 10 )) || break
    read -r target needed < <(
      exec 9> "$state/lock"
      flock 9
      next=$(next_target)
      [[ -n $next ]] && echo "$lane_pid" > "$state/held/${next%%$'\t'*}"
      echo "$next"
    )
    [[ -n $target ]] || break
    (( seconds > needed )) && seconds=$(( needed < 10 ? 10 : needed ))
    line=$("$root/fuzz/run.sh" "$seconds" "$target")
    case $? in
      1) touch "$crashed/$target"; status=1 ;;
      2) rm -f "$state/held/$target"; return 2 ;;
    esac
    if [[ -n $line ]]; then
      (exec 9> "$state/lock"; flock 9; printf '%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$seconds" "$line" >> "$tally")
      echo "$line"
    fi
    rm -f "$state/held/$target"
  done
  return $status
}
trap 'rm -rf "$crashed"' EXIT

pids=()
for _ in $(seq "$lanes"); do
  lane &
  pids+=($!)
  sleep 1
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid"
  code=$?
  (( code > status )) && status=$code
done
exit $status
