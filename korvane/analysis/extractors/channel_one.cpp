// Channel One: the page names a media feed; one entry per item of the feed.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument ChannelOneFeed;

void RequestChannelOne(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  const std::string file = UrlDecode(Between(source, ".swf?file=", "'"));
  if (!file.empty()) RequestSecondaryDocument(page, ChannelOneFeed, file);
}

void ReadChannelOneDocument(PageAnalysis& page, std::string_view text) {
  if (!IsAwaitedDocument(page, text, "<uid>")) return;
  MarkerScan scan(text);
  while (scan.Contains(text, "<uid>")) {
    const std::string_view address = Between(scan, scan.AfterOr(text, "<media:content", {}), "url=\"", "\"");
    // The first <title> names the feed, the second the item.
    const std::string_view title = Between(scan, scan.AfterOr(text, "<title>", {}), "<title>", "</title>");
    if (address.empty() || title.empty()) return;
    page.Add(title, {}, address, {}, UnknownSize);
    page.Seed(address);
    page.MarkAndRefresh();
    text = scan.AfterOr(text, "</uid> ", {});
  }
}

constexpr SecondaryDocument ChannelOneFeed{
    .name = "Channel One media feed", .reportedTag = 2, .read = ReadChannelOneDocument};

constexpr const SecondaryDocument* kDocuments[] = {&ChannelOneFeed};

}  // namespace

extern constexpr Service ChannelOneService{
    .name = "Channel One", .label = "1tv", .walk = RequestChannelOne, .documents = kDocuments};

}  // namespace korvane
