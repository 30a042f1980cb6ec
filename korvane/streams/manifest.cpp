#include "korvane/streams/manifest.h"

#include <limits>

namespace korvane::streams {

double Track::Seconds() const {
  double total = 0;
  for (const auto& s : segments) total += s.seconds;
  return total;
}

std::optional<std::int64_t> Track::ExactBytes() const {
  if (segments.empty()) return std::nullopt;
  std::int64_t total = 0;
  // A playlist's ranges are the page's numbers: a sum past 64 bits is no size at all.
  const auto add = [&total](std::int64_t length) {
    if (length < 0 || length > std::numeric_limits<std::int64_t>::max() - total) return false;
    total += length;
    return true;
  };
  if (init && !add(init->rangeLength)) return std::nullopt;
  for (const auto& s : segments)
    if (!s.keyAddress.empty() || !add(s.rangeLength)) return std::nullopt;  // decryption drops the padding
  return total;
}

}  // namespace korvane::streams
