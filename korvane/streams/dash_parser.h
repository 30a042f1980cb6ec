#pragma once
// DASH MPDs (ISO/IEC 23009-1) read with pugixml: Period, AdaptationSet, Representation, BaseURL,
// SegmentTemplate (with or without SegmentTimeline), SegmentList and SegmentBase. Each video
// Representation is a variant with the best audio Representation joined to it; an MPD without
// video lists its audio Representations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "korvane/streams/manifest.h"

namespace korvane::streams {

Result<Manifest> ParseDashManifest(std::string_view text, const std::string& address);

// One SegmentTemplate address: $RepresentationID$, $Number$, $Time$, $Bandwidth$ (the numeric
// ones with an optional %0Nd width, N at most 10) and $$. A failure, with the reason, otherwise.
Result<std::string> ExpandSegmentTemplate(std::string_view pattern, const std::string& representationId,
                                          std::int64_t number, std::int64_t time, std::int64_t bandwidth);

// "PT1H2M3.5S" in seconds; nothing when it is not an ISO 8601 duration.
std::optional<double> ParseIsoDuration(std::string_view text);

}  // namespace korvane::streams
