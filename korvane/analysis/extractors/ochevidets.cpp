// Ochevidets: one video, its address in the player's settings inside the page.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

namespace {

void ExtractOchevidets(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view address = cut::Between(markup, ",{\"url\":\"", "\"");
  if (address.empty()) return;
  page.Add(page.Page().DocumentTitle(), {}, address);
  page.MarkAndRefresh();
}

}  // namespace

extern constexpr Service OchevidetsService{
    .name = "Ochevidets", .label = "ochevidets", .walk = ExtractOchevidets};

}  // namespace korvane
