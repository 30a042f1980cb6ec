#pragma once
// How the variants of a stream are shown: one entry each, best first, with its Info and Size
// texts (the pane's entries and `korvane-cli stream` print these).
#include <string>
#include <vector>

#include "korvane/streams/manifest.h"

namespace korvane::streams {

struct VariantEntry {
  std::string kind;     // "m3u8" or "mpd"
  std::string address;  // the variant's distinct address
  std::string info;     // "1280x720 2.5 Mbit/s", "audio 128 kbit/s en", "live", "... ~"
  std::string size;     // digits only, or empty when unknown
  std::size_t segments = 0;
  bool live = false;
};

// "2.5 Mbit/s", "128 kbit/s", "900 bit/s".
std::string BitRateText(std::int64_t bitsPerSecond);

// Height, then bandwidth, highest first; stable for equal ones.
void OrderVariants(std::vector<Variant>& variants);

// The entry of one variant whose tracks are filled.
VariantEntry DescribeVariant(const Variant& variant);

}  // namespace korvane::streams
