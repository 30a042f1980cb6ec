// Karakort: one entry per track cell of the list.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kKarakortWebHost = "www.karakort.ru";

using namespace cut;

namespace {

void ExtractKarakort(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  MarkerScan scan(source);
  std::string_view rest = source;
  // A cell is read only while a cell marker lies ahead. After reading one cell, rest moves past
  // the next marker, so the last cell is read only when another marker follows it.
  while (scan.Contains(rest, "<td width=\"561\">")) {
    const std::string_view performer = Between(scan, rest, "</b><font size=\"2\">", "<");
    rest = scan.AfterOr(rest, "<br>", {});
    const std::string_view song = Between(scan, rest, "</b>", "<");
    rest = scan.AfterOr(rest, "<br>", {});
    const std::string_view duration = Trimmed(Between(scan, rest, "</b>", "<"));
    // The address is always built, so a cell without a link still gets the bare host address.
    const std::string address =
        Concat({"http://", kKarakortWebHost, "/", Between(scan, rest, "<a href=\"", "\"")});
    page.Add(Concat({performer, " - ", song}), {}, address, duration);
    rest = scan.AfterOr(rest, "<td width=\"561\">", {});
  }
  // This runs even when no cell was found.
  page.MarkAndRefresh();
}

}  // namespace

extern constexpr Service KarakortService{.name = "Karakort", .label = "karakort", .walk = ExtractKarakort};

}  // namespace korvane
