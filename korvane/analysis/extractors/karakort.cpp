// Karakort: one entry per track cell of the list.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

using namespace cut;

void ExtractKarakort(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  std::string_view rest = source;
  while (Contains(rest, "<td width=\"561\">")) {
    const std::string_view performer = Between(rest, "</b><font size=\"2\">", "<");
    rest = TextAfterOr(rest, "<br>", {});
    const std::string_view song = Between(rest, "</b>", "<");
    rest = TextAfterOr(rest, "<br>", {});
    const std::string_view duration = Trimmed(Between(rest, "</b>", "<"));
    const std::string address =
        Concat({"http://", KarakortWebHost, "/", Between(rest, "<a href=\"", "\"")});
    page.Add(Concat({performer, " - ", song}), {}, address, duration);
    rest = TextAfterOr(rest, "<td width=\"561\">", {});
  }
  page.MarkAndRefresh();
}

}  // namespace korvane
