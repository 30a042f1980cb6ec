// VPleer: one entry per track row of the list.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kVPleerWebHost = "vpleer.ru";

using namespace cut;

namespace {

void ExtractVPleer(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  MarkerScan scan(markup);
  std::string_view rest = markup;
  while (scan.Contains(rest, "<LI id=audio")) {
    rest = scan.AfterOr(rest, "<LI id=audio", {});
    const std::string_view path = Between(scan, rest, "'/", "'");
    const std::string_view artist = Between(scan, rest, ";a=", "&");
    const std::string_view song = Between(scan, rest, ";s=", "\"");
    const std::string_view duration = Between(scan, rest, "class=time>", "<");
    // A row without a performer ends the list; the rows before it are shown all the same.
    if (artist.empty()) break;
    page.Add(artist, song, Concat({"http://", kVPleerWebHost, "/", path}), duration);
  }
  page.RefreshList();
}

}  // namespace

extern constexpr Service VPleerService{.name = "VPleer", .label = "vpleer", .walk = ExtractVPleer};

}  // namespace korvane
