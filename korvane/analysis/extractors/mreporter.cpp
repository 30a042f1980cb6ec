// Mreporter: the player names a document with the video's address.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kMreporterWebHost = "www.mreporter.ru";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument MreporterVideo;

void RequestMreporter(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view path = Between(markup, "'video', \"", "\"");
  if (path.empty()) return;
  RequestSecondaryDocument(page, MreporterVideo, Concat({"http://", kMreporterWebHost, path}));
}

// A document that IsAwaitedDocument rejects for the videoURL=" marker adds nothing. Otherwise the
// videoURL value becomes the address and the page title becomes the entry title.
void ReadMreporterDocument(PageAnalysis& page, std::string_view text) {
  if (!IsAwaitedDocument(page, text, "videoURL=\"")) return;
  page.Add(page.Page().DocumentTitle(), {}, AttributeValue(text, "videoURL"));
  page.MarkAndRefresh();
}

constexpr SecondaryDocument MreporterVideo{
    .name = "Mreporter video document", .reportedTag = 6, .read = ReadMreporterDocument};

constexpr const SecondaryDocument* kDocuments[] = {&MreporterVideo};

}  // namespace

// The walk requests the document, and the documents list routes the reply to the reader.
extern constexpr Service MreporterService{
    .name = "Mreporter", .label = "mreporter", .walk = RequestMreporter, .documents = kDocuments};

}  // namespace korvane
