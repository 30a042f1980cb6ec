// Addresses and cookies a page hands the stream detection: any bytes as a request's address, a
// cookie and a parsed stream's segment. A cookie's line for libcurl's cookie engine is always one
// line of seven fields, or left out.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "korvane/streams/stream_detection.h"
#include "korvane/transfer/request_cookies.h"

using namespace korvane::streams;
using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto f = korvane::fuzz::Fields(data, size, 5);
  const std::string& address = f[0];
  StreamKindOfAddress(address);
  const std::string key = StreamAddressKey(address);
  Require(key == StreamAddressKey(key));

  korvane::BrowserCookie cookie;
  cookie.name = f[1];
  cookie.value = f[2];
  cookie.domain = f[3];
  cookie.path = "/";
  cookie.secure = !f[4].empty() && (f[4][0] & 1);
  for (const std::string& line : korvane::CookieFileLines({cookie}, 0)) {
    Require(line.find_first_of("\r\n") == std::string::npos);
    Require(std::count(line.begin(), line.end(), '\t') == 6);
  }

  WindowStreams streams;
  streams.Offer(address, "http://page.test/");
  Variant v;
  v.address = f[4];
  v.main.segments.push_back(Segment{});
  v.main.segments.back().address = address;
  const StreamListing listing = streams.Parsed(f[3], {v}, {address, f[4]});
  Require(listing.add.size() <= 1);
  Require(streams.IsSegment(address));
  return 0;
}
