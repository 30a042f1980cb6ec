#!/bin/bash
# Rebuilds the seed corpora fuzz/corpus/TARGET/ from the project's fixtures and data files and
# the sample texts its tests use, each set merged (-merge=1) so only seeds that add coverage stay.
#
#   fuzz/seed_corpus.sh [TARGET...]     (needs the fuzz targets built: fuzz/run.sh builds them)
#
# Seeds are kept small (at most 8 KiB each). Exit 2 when a target is missing.
set -eu

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$root/build-fuzz/bin"
raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT
fixtures="$root/tests/fixtures"
sep='\x00'  # a NUL, as printf %b writes it (shell strings cannot hold one)
export LC_ALL=C

seed() {  # seed TARGET NAME TEXT (printf %b escapes in TEXT)
  mkdir -p "$raw/$1"
  printf '%b' "$3" > "$raw/$1/$2"
}
seed_file() {  # seed_file TARGET NAME PREFIX FILE [SUFFIX]: PREFIX, the file's first 8 KiB, SUFFIX
  mkdir -p "$raw/$1"
  { printf '%b' "$3"; head -c 8192 "$4"; printf '%b' "${5-}"; } > "$raw/$1/$2"
}

# Pages: the help page and a few marker-bearing snippets, on the first addresses and rows.
for choice in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 20 40 60 80; do
  c=$(printf '\\x%02x' "$choice")
  seed_file fuzz_page_analysis "help-$choice" "$c" "$root/data/help.html"
  seed fuzz_page_analysis "flash-$choice" "$c<embed src=\"http://v.test/player.swf\" flashvars=\"file=http://v.test/a.flv&title=Clip\"><div id=\"player\"></div>"
  seed fuzz_page_analysis "video-$choice" "$c<video src=\"http://v.test/a.mp4\"></video><a href=\"http://v.test/song.mp3\">Song</a>"
done

seed fuzz_response_headers ok "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 3013\r\n\r\nFLV\x01\x05"
seed fuzz_response_headers moved "HTTP/1.1 302 Found\r\nLocation: /other/clip.mp4?x=1\r\nContent-Length: 0\r\n\r\n"
seed fuzz_response_headers ator "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\natorrent\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00"

seed fuzz_ini_file fini "[Form]\r\nWidth=840\r\nhnt=\xd1\x81\xd0\xba\xd0\xb0\xd1\x87\xd0\xb0\xd1\x82\xd1\x8c\r\n[mm]\r\nhomepage=http://a.test/\r\nwlps=1\r\n"
seed fuzz_ini_file cp1251 "[Form]\nhnt=\xf1\xea\xe0\xf7\xe0\xf2\xfc\n[\xcf\xee\xe8\xf1\xea]\nk=v\n"
seed fuzz_ini_file store "[Store]\r\nver=\"7.0.3\"\r\ntmpurl=\"http://a.test/x\\\\n\"\r\n; comment\r\n"

for f in "$fixtures"/caches/*/*; do
  seed_file fuzz_cache_entry "$(basename "$(dirname "$f")")-$(basename "$f")" '464C56_flv\n' "$f"
  seed_file fuzz_signature_list "$(basename "$f")" "" <(head -c 13 "$f") ""
  cat "$root/data/sgn.txt" >> "$raw/fuzz_signature_list/$(basename "$f")"
done

# Traffic: flags, 16-bit length, payload (see the target); requests and answers on one connection.
req=$'GET /videoplayback?id=1 HTTP/1.1\r\nHost: r1.googlevideo.com\r\nReferer: http://www.youtube.com/watch?v=a\r\n\r\n'
ans=$'HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 3013\r\n\r\nFLV\x01\x05'
packet() { printf "\\x$(printf %02x "$1")\\x$(printf %02x $(( ${#2} >> 8 )))\\x$(printf %02x $(( ${#2} & 255 )))"; printf '%s' "$2"; }
mkdir -p "$raw/fuzz_traffic_watcher"
for s in 0 1; do
  { printf "\\x0$s"; packet 1 "$req"; packet 17 "$ans"; } > "$raw/fuzz_traffic_watcher/http-$s"
  { printf "\\x0$s"; packet 3 "$req"; packet 19 "$ans"; } > "$raw/fuzz_traffic_watcher/http6-$s"
done

# The links pane: one byte of row count, then seven fields per row and the two hints.
seed fuzz_pane_page plain "\x00Clip${sep}Info <b>x</b>${sep}http://v.test/a.flv${sep}1:00${sep}3013${sep}-${sep}flv${sep}${sep}"
seed fuzz_pane_page marks "\x02Song${sep}Artist${sep}http://v.test/s.mp3${sep}3:00${sep}99000000000${sep}http://v.test/s.mp3${sep}mp3${sep}Page${sep}${sep}http://p.test/${sep}${sep}${sep}http://q.test/${sep}-${sep}X${sep}<A href=\"http://a/\">a</A> b${sep}javascript:alert(1)${sep}${sep}1048576${sep}-${sep}mp4${sep}hint${sep}open"
seed fuzz_pane_page refs "\x00&amp; &#39; &x; <script>${sep}\"'>${sep}HTTPS://V.TEST/\"onmouseover=\"x${sep}${sep}1073741824${sep}-${sep}<i>"

seed fuzz_handoff_line plain "\x01\x02\x03\x04http://v.test/a.flv${sep}Clip${sep}http://p.test/${sep}flv${sep}-${sep}"
seed fuzz_handoff_line mp3 "\x05\x06\x07\x08http://v.test/s.mp3${sep}  Song\r\nTwo ${sep}http://p.test/${sep}${sep}http://cdn.test/s.mp3${sep}Artist"
seed fuzz_handoff_line long "\x00\x00\x00\x00http://v.test/a${sep}$(printf '\xd0\x96%.0s' $(seq 210))${sep}p${sep}mp4${sep}-${sep}"

fs=$'@@#$%^&*('
seed fuzz_probe_cache one "http://a.test/x\x1e-\x1e10\x1eflv\x1ehttp://a.test/xy\x1e-\x1e20\x1emp4${sep}http://b.test/${fs}-${fs}30${fs}mp3${sep}http://c.test/\x1e99000000000\x1e${sep}http://a.test/x\x1ehttp://a.test/xy\x1ehttp://b.test/\x1ehttp://c.test/\x1ehttp://d.test/"
seed fuzz_probe_cache poison "http://g.test/s.mp3${fs}x\x1e-\x1e666\x1eexe${sep}http://g.test/s.mp3${fs}-${fs}1${fs}mp3${fs}x${sep}${sep}http://g.test/s.mp3\x1ehttp://g.test/s.mp3${fs}-"

seed fuzz_probe_batch_keys keys "1,2=http://m.test/1${fs}http://m.test/2${fs}\nhttp://m.test/3\nhttp://m.test/4\n"
seed fuzz_probe_batch_keys bad "x,1=a\n1=2,a\n0,3=a${fs}b"

seed fuzz_page_text cp1251 "\x02<html><head><meta charset=\"windows-1251\"></head><body><embed movieId=\"1\" flashVars='a=1' src=x><!-- <a Href=y> --></body>\xf1\xea\xe0\xf7\xe0\xf2\xfc"
seed fuzz_page_text utf8 "\x00<div onClick=\"x\" DATA-ID=2 /><p Style = 'a'>\xd1\x81\xd0\xba\xd0\xb0\xd1\x87\xd0\xb0\xd1\x82\xd1\x8c</p>"
seed fuzz_page_text named "\xff<object classId=x>${sep}koi8-r"

for a in "http://vkontakte.ru/gsearch.php?section=video&q=1" "http://vkontakte.ru/video/find.php" \
         "http://vkontakte.ru/audio.php?id=1" "http://video.mail.ru/" "http://my.mail.ru/video" \
         "http://my.mail.ru/my/audio-top" "http://vkontakte.ru/photos.php?id=5" "HTTP://VKONTAKTE.RU/VIDEO.PHP"; do
  seed fuzz_address_aliases "$(printf '%s' "$a" | md5sum | cut -c1-8)" "$a"
done

seed fuzz_program_files visited "\x01http://a.test/\nhttp://b.test/\r\n\n  http://a.test/  \nabout:blank\n${sep}http://c.test/"
seed fuzz_program_files data "\x00http://a.test/x?y=1\r\n${sep}http://b.test/\r\nnext"

seed_file fuzz_mime_list mim "" "$root/data/mim.txt" "${sep}video/x-flv; charset=binary"
seed fuzz_copy_list two "s0\r\ns1.flv\r\n${sep}a.flv\r\na.flv\r\n"
seed fuzz_copy_list three "s0\ns 2\ns1.flv${sep}s 2\nx.mp3\ns0"
seed fuzz_instance_message open "OPEN http://a.test/x\n"
seed fuzz_instance_message other " OPEN  \r\nGET / HTTP/1.1\r\n"
seed fuzz_sniffed_file sniffed "http://v.test/a.flv\t3013\tflv\r\nhttp://v.test/s.mp3\t99000000000\tmp3\n\n"
seed fuzz_sniffed_file bad "http://v.test/a.flv\t3013\n"

# Download names: title \x01 kind \x01 address, as the naming tests give them.
seed fuzz_download_naming mp3 "Song\x01mp3\x01http://a.test/s.MP3"
seed fuzz_download_naming path "../../etc/passwd\x01txt\x01http://a.test/c"
seed fuzz_download_naming extension "Clip\x01-\x01http://a.test/v/clip.mp4?x=1.exe#y.z"
seed fuzz_download_naming no-extension "Clip\x01../x\x01http://a.test/v.d/clip"
seed fuzz_download_naming dots "..\x01\x01http://a.test/c"
seed fuzz_download_naming cut "a$(printf '\xd1\x8f%.0s' $(seq 125))\x01mp4\x01http://a.test/c"

# Shortcut files as the favourites tests write them.
seed fuzz_favourites crlf "[InternetShortcut]\r\nURL=http://a/\r\n"
seed fuzz_favourites lower "[DEFAULT]\nBASEURL=x\n[internetshortcut]\nurl=http://b/?q=1\nIconIndex=0\n"
seed fuzz_favourites other "[Other]\nURL=http://c/\n"
seed fuzz_favourites long "[InternetShortcut]\r\nURL=http://example.org/$(printf '\xd1\x8f%.0s' $(seq 1100))\r\n"

seed_file fuzz_service_list shipped "" "$root/data/slist.ini"
seed fuzz_service_list groups "; comment http://not.an.entry\r\nGoogle  http://www.google.ru/ \r\n Secure\thttps://example.org/a?b=http://c \r\nMixed https://one/ then http://two/\r\n\r\n\r\n- http://-\r\nCaption only http://-\nya.ru\n\nG4 http://4\n\nG5 http://5\n\n\nG8 http://8"
seed fuzz_service_list bom "\xef\xbb\xbf\xd0\x92\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe http://v/\n"

# FINI.ini under the chooser and the settings window; the first line is typed into every field.
seed fuzz_settings choice "[vkmlFm]\nms=9\n"
seed fuzz_settings not-a-number "[vkmlFm]\nms=abc\n"
seed fuzz_settings pages "http://vkontakte.ru/video/find.php\r\n[vkmlFm]\r\nms=4\r\n[mm]\r\nhomepage=http://vkontakte.ru\r\nvkvd=http://vkontakte.ru/video/find.php\r\nvkad=http://www.weborama.ru\r\n"
seed fuzz_settings short "  abcd \t\n[mm]\nhomepage=ya.ru\n"

# The maker's site: an even first byte for the settings page and the texts beside it, an odd one
# for the archive (built here with python's zipfile, as the tests build theirs with libzip).
seed fuzz_update_input page "\x00<html><body><!-- krvsettings --><span id=\"uurl\">http://a.test/u.zip?a=1&amp;b=2</span><div ID='uver'> 7<b>0</b>004 </div><p id=usiz>1000</p><div id=msg>&#1055;&#1088;&lt;b&gt;ok&lt;/b&gt;___line 2___</div><div id=cap>&quot;Cap&quot;</div></body></html>"
seed fuzz_update_input key "\x00e4e69bd051f2e035a0e421bfe4ff702e3e1758f4258859e7ae771ad3615d4ea5"
seed fuzz_update_input signature "\x00$(printf 'a%.0s' $(seq 128))\r\n"
python3 - "$raw/fuzz_update_input" <<'PY'
import io, sys, zipfile
def archive(name, members):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for member, content, mode in members:
            info = zipfile.ZipInfo(member)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = mode << 16
            z.writestr(info, content)
    open(f"{sys.argv[1]}/{name}", "wb").write(b"\x01" + data.getvalue())
archive("zip", [("readme.txt", "r", 0o100644), ("Update.exe", "wrong case", 0o100644),
                ("update.exe", "#!/bin/sh\necho updater\n", 0o100755), ("dir/update.ini", "nested", 0o100644),
                ("update.ini", "[u]\n", 0o100644)])
archive("zip-escape", [("../update.exe", "escape", 0o100644), ("/update.ini", "absolute", 0o100644),
                       ("update.exe", "/etc/passwd", 0o120777)])
PY

# Streams: every manifest the stream tests serve.
for f in "$fixtures"/streams/*/*.mpd; do
  seed_file fuzz_dash_manifest "$(basename "$(dirname "$f")")" "" "$f"
done
for f in $(find "$fixtures/streams" -name '*.m3u8'); do
  seed_file fuzz_hls_playlist "$(basename "$(dirname "$f")")-$(basename "$f")" "" "$f"
done

status=0
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || mapfile -t targets < <(ls "$raw")
for target in "${targets[@]}"; do
  [[ -x $bin/$target ]] || { echo "seed_corpus.sh: no program $bin/$target" >&2; status=2; continue; }
  [[ -d $raw/$target ]] || continue
  out="$root/fuzz/corpus/$target"
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$root/build-fuzz" && "$bin/$target" -merge=1 "$out" "$raw/$target") > "$raw/$target.merge.log" 2>&1 ||
    { echo "seed_corpus.sh: merging $target failed (see below)" >&2; tail -n 20 "$raw/$target.merge.log" >&2; status=1; }
  echo "$target: $(ls "$out" | wc -l) seeds"
done
exit $status
