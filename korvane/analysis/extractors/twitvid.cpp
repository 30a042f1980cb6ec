// Twitvid hands its player the video address, form-encoded, in a "file=" flash variable. The
// address answers no size request worth making, so it is listed with an unknown size and kept
// out of probing.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "common/text.h"
#include "korvane/links/media_link.h"

namespace korvane {

void ExtractTwitvid(PageAnalysis& page, std::string_view text) {
  const std::string address = UrlDecode(TextBeforeOr(TextAfterOr(text, "value=\"file=", {}), "&amp;", {}));
  if (address.empty()) return;
  page.Add(page.Page().DocumentTitle(), {}, address, {}, UnknownSize);
  page.Seed(address);
}

}  // namespace korvane
