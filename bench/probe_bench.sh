#!/usr/bin/env bash
# Probing speed: `korvane-cli probe` of N addresses on a loopback nginx (three probe threads,
# headers plus at most 1024 body bytes per address, redirects followed) against
# `xargs -P3 curl` fetching the same addresses' headers and first 1024 bytes. Also korvane-cli
# on N/10 addresses, to show that the time grows with the input and no faster. Then the same
# addresses over https (HTTP/2, a self-signed certificate made for this run and trusted with
# --cacert) against one `curl --parallel-max 3 --http2` process. Each pair alternates, and each
# time is the median of five settled runs (bench/timing.sh).
# Ends with one line per ratio: NAME <TAB> OURS <TAB> PEER <TAB> OURS/PEER (bench/run-all.sh).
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
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=media.test \
  -addext subjectAltName=DNS:media.test -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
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
    listen 127.0.0.1:@PORT@; listen 127.0.0.1:@TLSPORT@ ssl http2; root $work/www; absolute_redirect off;
    ssl_certificate $work/cert.pem; ssl_certificate_key $work/key.pem;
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
  tls_port=$((port + 1))
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && continue
  (exec 3<>/dev/tcp/127.0.0.1/$tls_port) 2>/dev/null && continue
  sed "s/@PORT@/$port/; s/@TLSPORT@/$tls_port/" "$work/nginx.conf.in" > "$work/nginx.conf"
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
  local count=$1 origin=${2:-http://media.test:$port}
  for i in $(seq 1 "$count"); do
    case $((i % 3)) in
      0) echo "$origin/media/$i.mp4" ;;
      1) echo "$origin/other/$i.bin" ;;
      2) echo "$origin/moved/$i.mp4" ;;
    esac
  done
}
addresses "$n" > "$work/all.txt"
addresses $((n / 10)) > "$work/tenth.txt"
addresses "$n" "https://media.test:$tls_port" > "$work/tls.txt"
resolve="media.test:$port:127.0.0.1"
tls_resolve="media.test:$tls_port:127.0.0.1"

. "$here/bench/timing.sh"
BENCH_DROP=("$work/www")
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

run_korvane_tls() { xargs -a "$1" "$cli" probe --resolve "$tls_resolve" --cacert "$work/cert.pem"; }
run_curl_tls() {
  awk '{ print "url = \"" $0 "\"\noutput = \"/dev/null\"" }' "$1" > "$work/curl-tls.cfg"
  curl -s --no-progress-meter -L -Z --parallel-max 3 --http2 --cacert "$work/cert.pem" --resolve "$tls_resolve" \
    -H 'Accept: */*' -r 0-1023 -K "$work/curl-tls.cfg"
}

# Correctness first: every address typed.
untyped=$(run_korvane "$work/tenth.txt" | awk -F'\t' '$4 != "mp4"' | wc -l)
[ "$untyped" -eq 0 ] || { echo "korvane-cli probe left $untyped addresses untyped" >&2; exit 1; }
untyped=$(run_korvane_tls "$work/tls.txt" | awk -F'\t' '$4 != "mp4"' | wc -l)
[ "$untyped" -eq 0 ] || { echo "korvane-cli probe left $untyped https addresses untyped" >&2; exit 1; }

probe_tenth() { run_korvane "$work/tenth.txt"; }
probe_all() { run_korvane "$work/all.txt"; }
curl_all() { run_curl "$work/all.txt"; }
curl_parallel_all() { run_curl_parallel "$work/all.txt"; }
probe_tls() { run_korvane_tls "$work/tls.txt"; }
curl_tls() { run_curl_tls "$work/tls.txt"; }
read -r t_small t_all < <(bench_alternate probe_tenth probe_all)
read -r t_korvane t_parallel < <(bench_alternate probe_all curl_parallel_all)
t_curl=$(BENCH_ROUNDS=1 bench_median curl_all)  # a process per address: slow, so once
read -r t_tls t_curl_tls < <(bench_alternate probe_tls curl_tls)

printf 'addresses: %d\n' "$n"
printf 'korvane-cli probe, %d addresses: %.3f s\n' "$((n / 10))" "$t_small"
printf 'korvane-cli probe, %d addresses: %.3f s\n' "$n" "$t_korvane"
printf 'xargs -P3 curl,    %d addresses: %.3f s\n' "$n" "$t_curl"
printf 'curl --parallel-max 3, %d addresses: %.3f s\n' "$n" "$t_parallel"
printf 'ratio korvane/curl: %s\n' "$(ratio "$t_korvane" "$t_curl")"
printf 'ratio korvane/curl --parallel: %s\n' "$(ratio "$t_korvane" "$t_parallel")"
printf 'ratio 10x input: %s\n' "$(ratio "$t_all" "$t_small")"
printf 'korvane-cli probe https, %d addresses: %.3f s\n' "$n" "$t_tls"
printf 'curl --parallel-max 3 --http2, %d addresses: %.3f s\n' "$n" "$t_curl_tls"
printf 'ratio korvane/curl https: %s\n' "$(ratio "$t_tls" "$t_curl_tls")"
printf 'probe %d http (peer: curl --parallel-max 3)\t%.3f\t%.3f\t%s\n' "$n" "$t_korvane" "$t_parallel" \
  "$(ratio "$t_korvane" "$t_parallel")"
printf 'probe %d https (peer: curl --parallel-max 3 --http2)\t%.3f\t%.3f\t%s\n' "$n" "$t_tls" "$t_curl_tls" \
  "$(ratio "$t_tls" "$t_curl_tls")"
