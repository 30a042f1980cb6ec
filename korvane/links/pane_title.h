#pragma once
// The text the links pane shows as a row's link: what a click on that row hands over as title.
#include <string>

#include "korvane/links/link_list.h"

namespace korvane {

// The row's title, trimmed, or "Unknown" when that is empty.
std::string PaneRowTitle(const ShownRow& row);

}  // namespace korvane
