/*
 * Fixtures shared by the probing tests. ShippedTables loads the program's mim.txt and sgn.txt and
 * falls back to empty tables when a file is missing. ProbeServerConfig gives nginx one location
 * per kind of answer: fixed content types, a chunked body, an oversized header, a slow body,
 * disabled or refused ranges, fixed 206 partials, each redirect status, and broken redirect
 * targets. WriteProbeFiles places the files those locations serve.
 */
#pragma once
// What the probing tests share: the shipped tables and an nginx serving every kind of answer.
#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "korvane/transfer/probe_address.h"
#include "tests/support/nginx_fixture.h"

namespace korvane::testing {

inline ProbeTables ShippedTables() {
  ProbeTables t;
  t.mimLines = ReadLines(std::string(KORVANE_PROGRAM_DIR) + "/mim.txt").value_or(std::vector<std::string>{});
  t.signatureLines =
      ReadLines(std::string(KORVANE_PROGRAM_DIR) + "/sgn.txt").value_or(std::vector<std::string>{});
  return t;
}

// The first bytes of an MP4 file: a box size and "ftyp".
inline std::string Mp4Bytes(std::size_t size) {
  // The explicit length of 12 is needed because the literal contains null bytes, which would
  // otherwise end the string early.
  std::string s(
      "\x00\x00\x00\x18"
      "ftypisom",
      12);
  // Pads with 'm' up to `size`; a size below 12 cuts off part of the header.
  s.resize(size, 'm');
  return s;
}

inline std::string ProbeServerConfig() {
  return R"(
    absolute_redirect off;
    location /media/ { types { } default_type video/mp4; }
    location /plain/ { types { } default_type application/x-unknown; }
    location /html/ { types { } default_type text/html; }
    location /chunked/ { types { } default_type application/x-unknown; ssi on; ssi_types *; }
    location /big/ { types { } default_type video/x-flv; add_header X-Padding ")" +
         std::string(3000, 'p') + R"("; }
    location /slow/ { types { } default_type text/html; limit_rate 20; }
    location /noranges/ { types { } default_type application/x-unknown; max_ranges 0; }
    location /refusesranges/ { types { } default_type application/x-unknown; if ($http_range) { return 416; } }
    location = /partial/unknown {
      types { } default_type application/x-unknown;
      add_header Content-Range "bytes 0-3/*" always; return 206 "abcd"; }
    location = /partial/huge {
      types { } default_type video/mp4;
      add_header Content-Range "bytes 0-3/5000000000" always; return 206 "abcd"; }
    location = /r302 { return 302 /r303; }
    location = /r303 { return 303 http://$host:$server_port/media/a.mp4; }
    location = /r301 { return 301 /media/a.mp4; }
    location = /r307 { return 307 /media/a.mp4; }
    location = /r308 { return 308 /media/a.mp4; }
    location = /dir/relative { return 302 "../media/a.mp4"; }
    location = /tomissing { return 302 /missing.mp4; }
    location = /loop { return 302 /loop; }
    location = /mailto { return 302 "mailto:x@a.test"; }
    location = /noloc { return 302 ""; }
  )";
}

inline void WriteProbeFiles(const NginxServer& s) {
  s.WriteFile("media/a.mp4", std::string(1234, 'a'));
  s.WriteFile("plain/sig.bin", Mp4Bytes(4000));
  s.WriteFile("plain/noise.bin", std::string(4000, 'n'));
  s.WriteFile("noranges/sig.bin", Mp4Bytes(4000));
  s.WriteFile("refusesranges/sig.bin", Mp4Bytes(4000));
  // An empty file, for a zero-length answer.
  s.WriteFile("plain/empty.bin", "");
  s.WriteFile("html/page.htm", "<html>" + std::string(3000, ' ') + "</html>");
  s.WriteFile("chunked/x.bin", std::string(5000, 'c'));
  s.WriteFile("big/b.flv", std::string(77, 'f'));
  s.WriteFile("slow/s.htm", std::string(4096, 's'));
  // An ".ator" file recording a size of 5,000,000,000.
  std::string ator = "atorrent" + std::string(8, '-') + std::string("\x02\0\0\0", 4) + std::string(6, '-');
  ator += std::string("\x00\xF2\x05\x2A\x01\x00\x00\x00", 8);
  s.WriteFile("plain/x.ator", ator + std::string(100, '.'));
}

}  // namespace korvane::testing
