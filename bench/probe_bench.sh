#!/usr/bin/env bash
# Probing speed: `korvane-cli probe` of N addresses on a loopback nginx (three probe threads,
# headers plus at most 1024 body bytes per address, redirects followed) against
# `xargs -P3 curl` fetching the same addresses' headers and first 1024 bytes. Also korvane-cli
# on N/10 addresses, to show that the time grows with the input and no faster.
# Usage: bench/probe_bench.sh [path/to/korvane-cli] [N]   (default build/bin/korvane-cli, 300)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/bin/korvane-cli}
n=${2:-300}
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }

work=$(mktemp -d)
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/temp"
head -c 2000000 /dev/urandom > "$work/www/one.bin"
printf '\x00\x00\x00\x18ftypisom' > "$work/www/sig.bin"; head -c 2000000 /dev/urandom >> "$work/www/sig.bin"
cat > "$work/nginx.conf.in" <<CONF
daemon off; master_process off; worker_processes 1;
pid $work/nginx.pid; error_log $work/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/temp/b; proxy_temp_path $work/temp/p; fastcgi_temp_path $work/temp/f;
  uwsgi_temp_path $work/temp/u; scgi_temp_path $work/temp/s;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:@PORT@; root $work/www; absolute_redirect off;
    # Every address is a different name for one of two files.
    location /media/ { types { } default_type video/mp4; try_files /one.bin =404; }
    location /other/ { types { } default_type application/x-unknown; try_files /sig.bin =404; }
    location /moved/ { rewrite ^/moved/(.*)\$ /media/\$1 redirect; }
  }
}
CONF
# A free port: one nobody answers on, and that nginx then manages to bind.
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 40000))
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && continue
  sed "s/@PORT@/$port/" "$work/nginx.conf.in" > "$work/nginx.conf"
  nginx -p "$work/" -c "$work/nginx.conf" 2>/dev/null & nginx_pid=$!
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break 2
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=
done
[ -n "$nginx_pid" ] || { echo "nginx did not start" >&2; exit 1; }

# A third of the addresses each: a media type, a type only the first bytes tell, a redirect.
addresses() {
  local count=$1
  for i in $(seq 1 "$count"); do
    case $((i % 3)) in
      0) echo "http://media.test:$port/media/$i.mp4" ;;
      1) echo "http://media.test:$port/other/$i.bin" ;;
      2) echo "http://media.test:$port/moved/$i.mp4" ;;
    esac
  done
}
addresses "$n" > "$work/all.txt"
addresses $((n / 10)) > "$work/tenth.txt"
resolve="media.test:$port:127.0.0.1"

seconds() { local s=$(date +%s.%N); "$@" > /dev/null; local e=$(date +%s.%N); awk "BEGIN { print $e - $s }"; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

run_korvane() { xargs -a "$1" "$cli" probe --resolve "$resolve"; }
run_curl() {
  xargs -a "$1" -P3 -n1 curl -s -L --resolve "$resolve" -H 'Accept: */*' -r 0-1023 -o /dev/null -D /dev/null
}

# The same in one curl process (three transfers at a time, connections reused): curl without
# the cost of starting a process per address.
run_curl_parallel() {
  awk '{ print "url = \"" $0 "\"\noutput = \"/dev/null\"" }' "$1" > "$work/curl.cfg"
  curl -s --no-progress-meter -L -Z --parallel-max 3 --resolve "$resolve" -H 'Accept: */*' -r 0-1023 -K "$work/curl.cfg"
}

# Correctness first: every address typed.
untyped=$(run_korvane "$work/tenth.txt" | awk -F'\t' '$4 != "mp4"' | wc -l)
[ "$untyped" -eq 0 ] || { echo "korvane-cli probe left $untyped addresses untyped" >&2; exit 1; }

t_small=$(seconds run_korvane "$work/tenth.txt")
t_korvane=$(seconds run_korvane "$work/all.txt")
t_curl=$(seconds run_curl "$work/all.txt")
t_parallel=$(seconds run_curl_parallel "$work/all.txt")

printf 'addresses: %d\n' "$n"
printf 'korvane-cli probe, %d addresses: %.3f s\n' "$((n / 10))" "$t_small"
printf 'korvane-cli probe, %d addresses: %.3f s\n' "$n" "$t_korvane"
printf 'xargs -P3 curl,    %d addresses: %.3f s\n' "$n" "$t_curl"
printf 'curl --parallel-max 3, %d addresses: %.3f s\n' "$n" "$t_parallel"
printf 'ratio korvane/curl: %s\n' "$(ratio "$t_korvane" "$t_curl")"
printf 'ratio korvane/curl --parallel: %s\n' "$(ratio "$t_korvane" "$t_parallel")"
printf 'ratio 10x input: %s\n' "$(ratio "$t_korvane" "$t_small")"
