// Twitvid hands its player the video address, form-encoded, in a "file=" flash variable. The
// address answers no size request worth making, so it is listed with an unknown size and kept
// out of probing.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"
#include "korvane/links/media_link.h"

namespace korvane {

namespace {

void ExtractTwitvid(PageAnalysis& page, std::string_view text) {
  const std::string address = UrlDecode(TextBeforeOr(TextAfterOr(text, "value=\"file=", {}), "&amp;", {}));
  if (address.empty()) return;
  page.Add(page.Page().DocumentTitle(), {}, address, {}, UnknownSize);
  page.Seed(address);
}

}  // namespace

constexpr MarkerRow TwitvidRow{
    .name = "Twitvid page",
    .recognises = [](const PageAnalysis& page,
                     std::string_view) { return SiteMatches("twitvid", page.CurrentPageAddress); },
    .extract = ExtractTwitvid};
constexpr const MarkerRow* kRows[] = {&TwitvidRow};
// A completed page goes through the page analysis at once, where TwitvidRow takes it.
extern constexpr Service TwitvidService{
    .name = "Twitvid", .label = "twitvid", .onComplete = OnComplete::Analyse, .rows = kRows};

}  // namespace korvane
