#!/usr/bin/env bash
# Traffic watcher replay speed: `korvane-cli sniff --pcap` against `tshark -r FILE -Y http` on the
# same capture of at least 100,000 packets, as a ratio in one run (the two alternate, each the
# median of five settled runs, bench/timing.sh). Without a capture given, one
# is recorded on loopback (root, tcpdump, nginx, curl): keep-alive connections fetching small
# media files, 404s and pages.
# Usage: bench/traffic_bench.sh [path/to/korvane-cli] [capture.pcap]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/bin/korvane-cli}
capture=${2:-}
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }
command -v tshark >/dev/null || { echo "tshark missing" >&2; exit 2; }

work=$(mktemp -d)
chmod 755 "$work"
nginx_pid= dump_pid=
cleanup() {
  [ -n "$dump_pid" ] && kill "$dump_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$capture" ]; then
  port=$((20000 + RANDOM % 40000))
  mkdir -p "$work/www" "$work/temp"
  { printf 'FLV\x01\x05\x00\x00\x00\x09'; head -c 3000 /dev/urandom; } > "$work/www/a.flv"
  { printf 'ID3\x03'; head -c 2000 /dev/urandom; } > "$work/www/b.bin"
  echo '<html>page</html>' > "$work/www/p.html"
  cat > "$work/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1;
pid $work/nginx.pid; error_log $work/error.log warn;
events { worker_connections 1024; }
http { access_log off; keepalive_requests 1000000;
  types { video/x-flv flv; text/html html; } default_type application/octet-stream;
  client_body_temp_path $work/temp/b; proxy_temp_path $work/temp/p; fastcgi_temp_path $work/temp/f;
  uwsgi_temp_path $work/temp/u; scgi_temp_path $work/temp/s;
  server { listen 127.0.0.1:$port; root $work/www; } }
CONF
  nginx -p "$work/" -c "$work/nginx.conf" & nginx_pid=$!
  for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break; sleep 0.05; done
  for i in $(seq 1 12000); do
    case $((i % 4)) in
      0) p=a.flv ;; 1) p=b.bin ;; 2) p=p.html ;; 3) p=none.flv ;;
    esac
    printf 'url = "http://127.0.0.1:%s/%s?%s"\noutput = "/dev/null"\n' "$port" "$p" "$i"
  done > "$work/curl.cfg"
  capture=$work/bench.pcap
  tcpdump -i lo -U -s 0 -w "$capture" "tcp port $port" 2>"$work/tcpdump.log" & dump_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/tcpdump.log" && break; sleep 0.05; done
  sleep 0.5
  # Four keep-alive connections at a time.
  for _ in 1 2 3 4 5; do curl -s -Z --parallel-max 4 -K "$work/curl.cfg" 2>/dev/null; done
  sleep 0.5; kill "$dump_pid"; wait "$dump_pid" 2>/dev/null || true; dump_pid=
fi

# SAVE=FILE keeps the recorded capture for another run.
[ -n "${SAVE:-}" ] && cp "$capture" "$SAVE"
packets=$(tshark -r "$capture" -T fields -e frame.number 2>/dev/null | wc -l)
[ "$packets" -ge 100000 ] || echo "warning: only $packets packets" >&2

. "$here/bench/timing.sh"
sniff_korvane() { "$cli" sniff --pcap "$capture"; }
read_tshark() { tshark -r "$capture" -Y http; }
BENCH_DROP=("$capture")
read -r t_korvane t_tshark < <(bench_alternate sniff_korvane read_tshark)
reports=$(sniff_korvane | wc -l)
messages=$(read_tshark | wc -l)
printf 'packets: %d\n' "$packets"
printf 'korvane-cli sniff --pcap: %.3f s, %d reports\n' "$t_korvane" "$reports"
printf 'tshark -r -Y http:        %.3f s, %d HTTP messages\n' "$t_tshark" "$messages"
printf 'ratio tshark/korvane: %s\n' "$(awk "BEGIN { printf \"%.1f\", $t_tshark / $t_korvane }")"
printf 'sniff --pcap %d packets (peer: tshark -r -Y http)\t%.3f\t%.3f\t%s\n' "$packets" "$t_korvane" "$t_tshark" \
  "$(awk "BEGIN { printf \"%.3f\", $t_korvane / $t_tshark }")"
