// Karakort: one entry per track cell of the list.
#include "korvane/analysis/extractors.h"
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

using namespace cut;

void ExtractKarakort(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  MarkerScan scan(source);
  std::string_view rest = source;
  while (scan.Contains(rest, "<td width=\"561\">")) {
    const std::string_view performer = Between(scan, rest, "</b><font size=\"2\">", "<");
    rest = scan.AfterOr(rest, "<br>", {});
    const std::string_view song = Between(scan, rest, "</b>", "<");
    rest = scan.AfterOr(rest, "<br>", {});
    const std::string_view duration = Trimmed(Between(scan, rest, "</b>", "<"));
    const std::string address =
        Concat({"http://", KarakortWebHost, "/", Between(scan, rest, "<a href=\"", "\"")});
    page.Add(Concat({performer, " - ", song}), {}, address, duration);
    rest = scan.AfterOr(rest, "<td width=\"561\">", {});
  }
  page.MarkAndRefresh();
}

constexpr Service KarakortService{.name = "Karakort", .label = "karakort", .walk = ExtractKarakort};

}  // namespace korvane
