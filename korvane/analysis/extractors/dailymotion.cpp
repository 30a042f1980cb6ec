// Dailymotion: the standard and the high-quality stream from the player's settings.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

using namespace cut;

namespace {

// The settings hold the address percent-encoded with escaped slashes, as "key":"address".
std::string CleanAddress(std::string_view value) {
  const std::string decoded = ReplaceAll(UrlDecode(value), "\\/", "/");
  return std::string(TextBeforeOr(TextAfterOr(decoded, "\":\"", {}), "\"", {}));
}

void ExtractDailymotion(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  const std::string documentTitle = page.Page().DocumentTitle();
  const std::string_view title = TextAfterOr(documentTitle, " - ", documentTitle);

  const std::size_t hq = source.find("hqURL");
  const std::size_t sequence = source.find("sequenceList");
  const std::string_view end =
      hq != std::string::npos && sequence != std::string::npos && hq < sequence ? "hqURL" : "sequenceList";
  const std::string standard = CleanAddress(Between(source, "sdURL", end));
  if (standard.empty()) return;
  page.Add(Concat({title, " [SQ]"}), {}, standard, {}, UnknownSize);
  page.Seed(standard);

  const std::string high = CleanAddress(Between(source, "hqURL", "sequenceList"));
  if (!high.empty()) {
    page.Add(Concat({title, " [HD]"}), {}, high, {}, UnknownSize);
    page.Seed(high);
  }
  // Without a high-quality stream the standard one is shown all the same.
  page.MarkAndRefresh();
}

}  // namespace

extern constexpr Service DailymotionService{
    .name = "Dailymotion", .label = "dailymotion", .walk = ExtractDailymotion};

}  // namespace korvane
