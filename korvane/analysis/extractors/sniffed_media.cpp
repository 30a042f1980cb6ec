#include "korvane/analysis/extractors.h"
#include "korvane/analysis/page_analysis.h"

namespace korvane {

// Placeholder until the traffic watcher's entries are built.
void HandleSniffedMedia(PageAnalysis&) {}

}  // namespace korvane
