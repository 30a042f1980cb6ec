// kino-live's player takes its file as "file=http://...": the film is named by the page title,
// whose site suffix after " »" is dropped.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "common/text.h"

namespace korvane {

void ExtractKinoLiveFile(PageAnalysis& page, std::string_view text) {
  const std::string address = "http://" + std::string(TextBefore(TextAfter(text, "file=http://"), "\""));
  const std::string documentTitle = page.Page().DocumentTitle();
  page.Add(TextBeforeOr(documentTitle, " »", documentTitle), {}, address);
}

}  // namespace korvane
