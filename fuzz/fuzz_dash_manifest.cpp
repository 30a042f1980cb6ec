// DASH MPDs as a page's player fetches them: any bytes. Whatever is accepted stays inside the
// limits (also when segments are counted from a template) and names only http(s) addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "korvane/streams/dash_parser.h"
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
    Check(s.rangeStart < 0 || s.rangeLength <= std::numeric_limits<std::int64_t>::max() - s.rangeStart);
  }
  if (t.init) Check(Web(t.init->address));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto m = ParseDashManifest(text, "https://cdn.test/v/manifest.mpd")) {
    Check(!m->variants.empty());
    for (const auto& v : m->variants) {
      Check(v.address.starts_with("https://cdn.test/v/manifest.mpd#"));
      CheckTrack(v.main);
      if (v.audio) CheckTrack(*v.audio);
      DescribeVariant(v);
    }
  } else {
    Check(!m.error().empty());
  }
  return 0;
}
