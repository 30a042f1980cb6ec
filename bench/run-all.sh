#!/usr/bin/env bash
# Every benchmark of bench/, one line each: NAME <TAB> OURS <TAB> PEER <TAB> OURS/PEER, the peer
# named in NAME. Times are seconds, except where NAME says bytes. First the tools the benchmarks
# need are installed (install-bench-deps.sh). The scripts (every *.sh here but this one, that
# one and timing.sh, which they source) each get korvane-cli's path and print their own ratio
# lines among their other output; only those lines are kept, so a new script that prints them
# joins without an edit. Each timed side's spread over its runs goes to stderr.
# The Google Benchmark binary gives its linearity ratios: each benchmark at ten times its
# smallest input against that smallest input (about 10 means linear).
# Usage: bash bench/run-all.sh [BIN_DIR]   (default build/bin, which holds korvane-cli,
# korvane_bench, bare_walk and link_memory after a build)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" 2>/dev/null && pwd) || { echo "no folder ${1:-build/bin}" >&2; exit 2; }
[ -x "$bin/korvane-cli" ] || { echo "no korvane-cli in $bin (build it first)" >&2; exit 2; }
ratio_line='^[^\t]+\t[0-9.e+-]+\t[0-9.e+-]+\t[0-9.e+-]+$'
failed=0
bash "$here/install-bench-deps.sh" > /dev/null ||
  echo "install-bench-deps.sh failed: benchmarks that need a missing tool say so" >&2

for script in "$here"/*.sh; do
  case "$(basename "$script")" in run-all.sh | install-bench-deps.sh | timing.sh) continue ;; esac
  log=$(mktemp)
  if bash "$script" "$bin/korvane-cli" > "$log" 2>&1; then
    if ! grep -P "$ratio_line" "$log"; then
      echo "$(basename "$script"): no ratio line" >&2
    fi
    grep -P '^[^\t]+: lowest [0-9.]+ median [0-9.]+ highest ' "$log" | sed "s/^/$(basename "$script") /" >&2
  else
    echo "$(basename "$script") failed:" >&2
    tail -5 "$log" >&2
    failed=1
  fi
  rm -f "$log"
done

if [ -x "$bin/korvane_bench" ]; then
  json=$(mktemp)
  if "$bin/korvane_bench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json \
       > /dev/null 2>&1; then
    python3 - "$json" <<'PY'
import json, re, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
families = {}
for b in runs:
    m = re.fullmatch(r"([^/]+)/(\d+)((?:/[a-z_]+(?::\d+)?)*)", b["name"])
    if m:
        families.setdefault(m.group(1), {})[int(m.group(2))] = b["real_time"] * unit[b["time_unit"]]
for name, sizes in families.items():
    small = min(sizes)
    if small * 10 in sizes:
        t1, t10 = sizes[small], sizes[small * 10]
        print(f"{name} {small * 10} (peer: the same, {small})\t{t10:.6f}\t{t1:.6f}\t{t10 / t1:.2f}")
PY
  else
    echo "korvane_bench failed" >&2
    failed=1
  fi
  rm -f "$json"
else
  echo "no korvane_bench in $bin: its ratios are left out" >&2
fi
exit $failed
