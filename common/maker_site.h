#pragma once
// The maker's web site: help and FAQ pages, the About link, the empty pane's FAQ link and the
// address inside the probes' user agent. With its scheme, without a trailing "/".
#include <string_view>

namespace korvane {

inline constexpr std::string_view MakerSite = "http://www.halvenor.example";

}  // namespace korvane
