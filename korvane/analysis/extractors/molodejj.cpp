// Molodejj: the player names a video-info document with the HD address.
#include "korvane/analysis/extractors.h"
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

using namespace cut;

void RequestMolodejj(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view vid = Between(TextAfterOr(markup, "<OBJECT ", {}), "?vid=", "&");
  if (!IsDigits(vid)) return;
  RequestSecondaryDocument(page, MolodejjVideoInfo,
                           Concat({"http://", MolodejjVideoInfoHost, "/videoinfo.php?vid=", vid}));
}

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
constexpr Service MolodejjService{
    .name = "Molodejj", .label = "molodejj", .walk = RequestMolodejj, .documents = kDocuments};

}  // namespace korvane
