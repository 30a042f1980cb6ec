#!/usr/bin/env bash
# Stream saving speed: `korvane-cli stream --save` of a 200-segment HLS stream (MPEG-TS, 0.5 s
# segments) from a loopback nginx against `ffmpeg -i URL -c copy` of the same stream, in one
# run, the two alternating (each the median of five settled runs, bench/timing.sh); prints both times and their ratio (korvane / ffmpeg), and last the line
# NAME <TAB> OURS <TAB> PEER <TAB> RATIO that bench/run-all.sh collects.
# Usage: bench/stream_save_bench.sh [path/to/korvane-cli]   (default build/bin/korvane-cli)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$here/build/bin/korvane-cli}
[ -x "$cli" ] || { echo "no korvane-cli at $cli (build it first)" >&2; exit 2; }

work=$(mktemp -d)
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www/hls" "$work/temp" "$work/out"
# 100 s of test pattern and tone, a keyframe every 0.5 s: 200 segments.
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=640x360:rate=25:duration=100 \
  -f lavfi -i sine=frequency=440:duration=100 -c:v libx264 -preset ultrafast -g 12 -keyint_min 12 \
  -sc_threshold 0 -force_key_frames 'expr:gte(t,n_forced*0.5)' -b:v 1500k -c:a aac -b:a 96k \
  -f hls -hls_time 0.5 -hls_playlist_type vod -hls_segment_filename "$work/www/hls/s%03d.ts" "$work/www/hls/index.m3u8"
segments=$(grep -c '^s[0-9]*\.ts$' "$work/www/hls/index.m3u8")

cat > "$work/nginx.conf.in" <<CONF
daemon off; master_process off; worker_processes 1;
pid $work/nginx.pid; error_log $work/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/temp/b; proxy_temp_path $work/temp/p; fastcgi_temp_path $work/temp/f;
  uwsgi_temp_path $work/temp/u; scgi_temp_path $work/temp/s;
  keepalive_requests 100000;
  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; }
  server { listen 127.0.0.1:@PORT@; root $work/www; }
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

url=http://127.0.0.1:$port/hls/index.m3u8
. "$here/bench/timing.sh"
save_korvane() { "$cli" stream "$url" --save 1 --to "$work/out/korvane.ts"; }
save_ffmpeg() { ffmpeg -hide_banner -loglevel error -y -i "$url" -c copy -f mpegts "$work/out/ffmpeg.ts"; }
remove_saved() { rm -f "$work/out/korvane.ts" "$work/out/ffmpeg.ts"; }
BENCH_DROP=("$work/www/hls")
BENCH_BEFORE=remove_saved
read -r korvane ffmpeg_time < <(bench_alternate save_korvane save_ffmpeg)
BENCH_BEFORE=
save_korvane > /dev/null  # the runs above removed every saved file but the last
printf 'segments\t%s\nbytes\t%s\t%s\n' "$segments" "$(stat -c %s "$work/out/korvane.ts")" "$(stat -c %s "$work/out/ffmpeg.ts")"
printf 'korvane\t%.3f s\nffmpeg\t%.3f s\nratio\t%.2f\n' "$korvane" "$ffmpeg_time" "$(echo "$korvane / $ffmpeg_time" | bc -l)"
printf 'stream save %s HLS segments (peer: ffmpeg -c copy)\t%.3f\t%.3f\t%.2f\n' "$segments" "$korvane" "$ffmpeg_time" \
  "$(echo "$korvane / $ffmpeg_time" | bc -l)"
