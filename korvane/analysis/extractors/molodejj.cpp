// Molodejj: the player names a video-info document with the HD address.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kMolodejjVideoInfoHost = "www.molodejj.tv";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument MolodejjVideoInfo;

void RequestMolodejj(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view vid = Between(TextAfterOr(markup, "<OBJECT ", {}), "?vid=", "&");
  if (!IsDigits(vid)) return;
  RequestSecondaryDocument(page, MolodejjVideoInfo,
                           Concat({"http://", kMolodejjVideoInfoHost, "/videoinfo.php?vid=", vid}));
}

// The entry title joins the title and subtitle elements with " - ". A document with no hd element
// adds nothing, even when an sd element is present.
void ReadMolodejjDocument(PageAnalysis& page, std::string_view text) {
  if (!IsAwaitedDocument(page, text, "<video>")) return;
  const std::string title = Concat({ElementValue(text, "title"), " - ", ElementValue(text, "subtitle")});
  const std::string_view address = ElementValue(text, "hd");
  if (address.empty()) return;
  page.Add(title, {}, address);
  page.MarkAndRefresh();
}

constexpr SecondaryDocument MolodejjVideoInfo{
    .name = "Molodejj video info", .reportedTag = 3, .read = ReadMolodejjDocument};

constexpr const SecondaryDocument* kDocuments[] = {&MolodejjVideoInfo};

}  // namespace

// The walk makes the request, and the documents list lets the reply reach the reader.
extern constexpr Service MolodejjService{
    .name = "Molodejj", .label = "molodejj", .walk = RequestMolodejj, .documents = kDocuments};

}  // namespace korvane
