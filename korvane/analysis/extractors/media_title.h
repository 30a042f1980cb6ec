#pragma once
// Titles for media the traffic watcher reports, taken from the page the user is looking at.
#include <string>
#include <string_view>

namespace korvane {

class PageAnalysis;

// The title for a reported address, by the title rule of the current page's service (the
// page title when it has none).
std::string MediaTitle(PageAnalysis& page, std::string_view address);

}  // namespace korvane
