// Ochevidets: one video, its address in the player's settings inside the page.
#include "korvane/analysis/extractors.h"
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"

namespace korvane {

void ExtractOchevidets(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view address = cut::Between(markup, ",{\"url\":\"", "\"");
  if (address.empty()) return;
  page.Add(page.Page().DocumentTitle(), {}, address);
  page.MarkAndRefresh();
}

constexpr Service OchevidetsService{.name = "Ochevidets", .label = "ochevidets", .walk = ExtractOchevidets};

}  // namespace korvane
