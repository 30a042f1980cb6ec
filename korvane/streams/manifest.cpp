#include "korvane/streams/manifest.h"

namespace korvane::streams {

double Track::Seconds() const {
  double total = 0;
  for (const auto& s : segments) total += s.seconds;
  return total;
}

std::optional<std::int64_t> Track::ExactBytes() const {
  if (segments.empty()) return std::nullopt;
  std::int64_t total = 0;
  if (init) {
    if (init->rangeLength < 0) return std::nullopt;
    total += init->rangeLength;
  }
  for (const auto& s : segments) {
    if (s.rangeLength < 0 || !s.keyAddress.empty()) return std::nullopt;  // decryption drops the padding
    total += s.rangeLength;
  }
  return total;
}

}  // namespace korvane::streams
