// HLS playlists as a page's player fetches them: any bytes, as a master and as a media playlist.
// Whatever is accepted stays inside the limits and names only http(s) addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "korvane/streams/hls_parser.h"
#include "korvane/streams/variant_listing.h"

namespace {

using namespace korvane::streams;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Web(const std::string& a) { return a.starts_with("http://") || a.starts_with("https://"); }

void CheckTrack(const Track& t) {
  Check(t.segments.size() <= MaxSegments);
  for (const auto& s : t.segments) {
    Check(Web(s.address));
    Check(s.keyAddress.empty() || Web(s.keyAddress));
    Check(s.rangeStart < 0 || s.rangeLength >= 0);
    Check(s.rangeStart < 0 || s.rangeLength <= std::numeric_limits<std::int64_t>::max() - s.rangeStart);
  }
  if (t.init) Check(Web(t.init->address));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string address = "https://cdn.test/a/b/index.m3u8?t=1";
  if (auto m = ParseHlsPlaylist(text, address)) {
    Check(!m->variants.empty());
    for (const auto& v : m->variants) {
      Check(Web(v.address));
      Check(v.audioAddress.empty() || Web(v.audioAddress));
      CheckTrack(v.main);
      DescribeVariant(v);
    }
  } else {
    Check(!m.error().empty());
  }
  if (auto t = ParseHlsMediaPlaylist(text, address)) CheckTrack(*t);
  return 0;
}
