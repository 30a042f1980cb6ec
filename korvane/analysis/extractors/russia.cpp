// Russia: the page names a data document listing the video's formats.
#include <cctype>

#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kRussiaWebHost = "www.russia.ru";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument RussiaVideoData;

void RequestRussia(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  const std::string_view name = Between(source, "name: '", "'");
  if (name.empty()) return;
  // Without a scheme, as the service's own player asks for it.
  RequestSecondaryDocument(page, RussiaVideoData, Concat({kRussiaWebHost, "/video/", name, "/data.xml"}));
}

void ReadRussiaDocument(PageAnalysis& page, std::string_view text) {
  // This returns early when the document lacks <formats> or the user has left the page that asked
  // for it.
  if (!IsAwaitedDocument(page, text, "<formats>")) return;
  const std::string_view title = ElementValue(text, "title");
  // The scan is limited to the text inside the formats element.
  std::string_view list = ElementValue(text, "formats");
  MarkerScan scan(text);
  while (scan.Contains(list, "<format ")) {
    // The format's text is read for its type and name only; the list itself is not advanced yet.
    const std::string_view format = Between(scan, list, "<format ", "</format>");
    if (Contains(format, "type=\"video\"")) {
      std::string name(AttributeValue(format, "name"));
      // The name is uppercased byte by byte, so hq becomes HQ.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string address = Concat({"http://", Between(scan, list, "http://", "?")});
      // The list is advanced past this format's closing tag before the next search. Without that
      // tag the empty fallback ends the loop.
      list = scan.AfterOr(list, "</format>", {});
      page.Add(Concat({title, " [", name, "]"}), {}, address);
    } else {
      list = scan.AfterOr(list, "</format>", {});
    }
  }
  // This is reached whether or not any format was added.
  page.MarkAndRefresh();
}

constexpr SecondaryDocument RussiaVideoData{
    .name = "Russia video data", .reportedTag = 4, .read = ReadRussiaDocument};

constexpr const SecondaryDocument* kDocuments[] = {&RussiaVideoData};

}  // namespace

extern constexpr Service RussiaService{
    .name = "Russia", .label = "russia", .walk = RequestRussia, .documents = kDocuments};

}  // namespace korvane
