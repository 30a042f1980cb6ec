#!/bin/bash
# Builds the fuzz preset and runs each fuzz target for a while, one after another.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); no TARGET runs every fuzz_* program the build made, so targets
# added to fuzz/CMakeLists.txt join without an edit here. Prints one line per target:
#   TARGET<TAB>RUNS<TAB>EDGES<TAB>CRASHES
# Exit 0: no crash. 1: a target crashed (its reproducer's path on stderr). 2: bad usage or the
# build failed. Seeds are read from fuzz/corpus/TARGET/ and never written; what the fuzzer finds
# goes to build-fuzz/corpus/TARGET/, crashes to build-fuzz/artifacts/TARGET/, logs to
# build-fuzz/logs/TARGET.log. JOBS sets the build's parallelism (default 2).
set -u

usage() {
  echo "usage: fuzz/run.sh [SECONDS] [TARGET...]" >&2
  exit 2
}

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || exit 2
build="$root/build-fuzz"
seconds=60
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
[[ $seconds -ge 1 ]] || usage
for name in "$@"; do
  [[ $name =~ ^fuzz_[A-Za-z0-9_]+$ ]] || usage
done

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
command -v "$CMAKE_CXX_COMPILER_LAUNCHER" > /dev/null 2>&1 || unset CMAKE_CXX_COMPILER_LAUNCHER
if [[ ! -f $build/build.ninja ]]; then
  (cd "$root" && cmake --preset fuzz > /dev/null) || { echo "run.sh: configuring the fuzz preset failed" >&2; exit 2; }
fi
# Regenerates the build files first when a CMakeLists.txt changed, so a new target is seen.
ninja -C "$build" build.ninja > "$build/run-build.log" 2>&1 ||
  { echo "run.sh: configuring the fuzz preset failed (see $build/run-build.log)" >&2; exit 2; }
# Every fuzz_* program the build defines, so targets other files add need no edit here.
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(ninja -C "$build" -t targets all 2> /dev/null |
                         sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
  [[ ${#targets[@]} -gt 0 ]] || { echo "run.sh: the build defines no fuzz_* programs" >&2; exit 2; }
fi
cmake --build "$build" -j "${JOBS:-2}" --target "${targets[@]}" > "$build/run-build.log" 2>&1 ||
  { echo "run.sh: building ${targets[*]} failed (see $build/run-build.log)" >&2; exit 2; }

status=0
for target in "${targets[@]}"; do
  program="$build/bin/$target"
  [[ -x $program ]] || { echo "run.sh: no program $program" >&2; exit 2; }
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
  [[ -f $root/fuzz/dict/$target.dict ]] && args+=(-dict="$root/fuzz/dict/$target.dict")
  dirs=("$corpus")
  [[ -d $root/fuzz/corpus/$target ]] && dirs+=("$root/fuzz/corpus/$target")

  # The scratch files the targets keep live in the working folder's place, not the checkout.
  (cd "$build" && "$program" "${args[@]}" "${dirs[@]}") > "$log" 2>&1
  code=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [[ -z $runs ]]; then
    runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  fi
  edges=$(grep -o ' cov: [0-9]*' "$log" | tail -n 1 | tr -dc '0-9')
  crashes=0
  if [[ $code -ne 0 ]]; then
    crashes=1
    status=1
    unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "run.sh: $target crashed (exit $code); reproducer: ${unit:-none written}; log: $log" >&2
  fi
  printf '%s\t%s\t%s\t%s\n' "$target" "${runs:-0}" "${edges:-0}" "$crashes"
done
exit $status
