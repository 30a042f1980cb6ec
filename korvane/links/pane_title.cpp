#include "korvane/links/pane_title.h"

#include "korvane/analysis/text.h"

namespace korvane {

std::string PaneRowTitle(const ShownRow& row) {
  std::string title(Trimmed(row.caption));
  return title.empty() ? std::string("Unknown") : title;
}

}  // namespace korvane
