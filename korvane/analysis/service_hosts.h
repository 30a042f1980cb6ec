#pragma once
// Web hosts of the services, one constant per host. Paths, query keys and markers that go with
// them stay literals beside the code that uses them.
#include <string_view>

namespace korvane {

inline constexpr std::string_view RutubeWebHost = "rutube.ru";
inline constexpr std::string_view KinoLiveWebHost = "kino-live.org";

}  // namespace korvane
