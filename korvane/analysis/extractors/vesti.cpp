// Vesti's video page starts its flash player with AC_FL_RunContent(...?vid=<id>&...); the
// clip itself lies on the picture host under its id.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"
#include "common/text.h"

namespace korvane {

void ExtractVesti(PageAnalysis& page, std::string_view text) {
  const std::string_view id = TextBefore(TextAfter(TextAfter(text, "AC_FL_RunContent("), "?vid="), "&");
  if (!IsDigits(id)) return;
  const std::string address = "http://" + std::string(VestiPictureHost) + "/v/" + std::string(id) + ".flv";
  page.Add(page.Page().DocumentTitle(), {}, address);
}

}  // namespace korvane
