/*
 * Turns parsed variants into the rows a listing shows: `BitRateText` formats a rate,
 * `OrderVariants` puts the best first, and `DescribeVariant` builds one row's kind, info text,
 * segment count and size. A live variant gets only "live" as its info and no size.
 */
#include "korvane/streams/variant_listing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane::streams {

std::string BitRateText(std::int64_t bps) {
  char buffer[64];
  if (bps >= 1000000) {
    // Rounds to tenths of a megabit: 2,549,999 gives 25.49999, rounded to 25, so 2.5; 3,000,000
    // gives 3.0, which the next check prints as "3 Mbit/s".
    const double m = std::round(static_cast<double>(bps) / 100000.0) / 10.0;
    if (m == std::floor(m))
      std::snprintf(buffer, sizeof buffer, "%.0f Mbit/s", m);
    else
      std::snprintf(buffer, sizeof buffer, "%.1f Mbit/s", m);
  } else if (bps >= 1000) {
    std::snprintf(buffer, sizeof buffer, "%lld kbit/s",
                  static_cast<long long>(std::llround(static_cast<double>(bps) / 1000.0)));
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld bit/s", static_cast<long long>(bps));
  }
  return buffer;
}

void OrderVariants(std::vector<Variant>& variants) {
  // Stable sort, so variants with the same height and bandwidth keep their manifest order.
  std::stable_sort(variants.begin(), variants.end(), [](const Variant& a, const Variant& b) {
    if (a.height != b.height) return a.height > b.height;
    return a.bandwidth > b.bandwidth;
  });
}

VariantEntry DescribeVariant(const Variant& v) {
  VariantEntry e;
  e.kind = v.kind == StreamKind::Hls ? "m3u8" : "mpd";
  e.address = v.address;
  e.live = v.main.live || (v.audio && v.audio->live);
  std::vector<std::string> parts;
  if (v.audioOnly) parts.push_back("audio");
  if (v.width > 0 && v.height > 0) parts.push_back(std::to_string(v.width) + "x" + std::to_string(v.height));
  if (v.bandwidth > 0) parts.push_back(BitRateText(v.bandwidth));
  if (!v.language.empty()) parts.push_back(v.language);
  for (const auto& p : parts) e.info += (e.info.empty() ? "" : " ") + p;
  // Live info replaces the parts built above, and the entry has no segment count or size.
  if (e.live) {
    e.info = "live";
    return e;
  }
  e.segments = v.main.segments.size();
  // Byte ranges give the exact size of a single-track variant; otherwise bandwidth × duration.
  if (auto exact = v.main.ExactBytes(); exact && !v.audio) {
    e.size = std::to_string(*exact);
  } else if (const double seconds = v.main.Seconds(); v.bandwidth > 0 && seconds > 0) {
    // A page's numbers can multiply past what a size can be; such an estimate is none.
    if (const double bytes = static_cast<double>(v.bandwidth) * seconds / 8.0; bytes < 9e18) {
      e.size = std::to_string(std::llround(bytes));
      e.info += " ~";
    }
  }
  return e;
}

}  // namespace korvane::streams
