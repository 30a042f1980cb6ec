/*
 * Trims first, so a title that trims to nothing also falls back to "Unknown".
 */
#include "korvane/links/pane_title.h"

#include "common/text.h"

namespace korvane {

std::string PaneRowTitle(const ShownRow& row) {
  std::string title(Trimmed(row.Title));
  return title.empty() ? std::string("Unknown") : title;
}

}  // namespace korvane
