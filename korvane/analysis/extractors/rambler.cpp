// Rambler: the player's settings name a flash configuration with the media address.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

// This is the host that the flash configuration address is built on.
constexpr std::string_view kRamblerVisionHost = "vision.rambler.ru";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument RamblerFlashConfig;

void RequestRambler(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view id = Between(TextAfterOr(markup, "\"url\":\"http://", {}), "\"id\":\"", "\"");
  const std::string_view height = Between(markup, "\"height\":", ",");
  const std::string_view width = Between(markup, "\"width\":", ",");
  // Height and width may be empty; only a missing id stops the request.
  if (id.empty()) return;
  RequestSecondaryDocument(page, RamblerFlashConfig,
                           Concat({"http://", kRamblerVisionHost, "/users/", id,
                                   "/flash_config.xml?h=", height, "&w=", width, "&where=video"}));
}

void ReadRamblerDocument(PageAnalysis& page, std::string_view text) {
  // This returns without adding anything when the media marker is missing or when XmlRequestPage
  // no longer matches the current page.
  if (!IsAwaitedDocument(page, text, "<media url=\"")) return;
  // The entry title comes from the configuration's own title element, not from the page.
  page.Add(ElementValue(text, "title"), {}, Between(text, "<media url=\"", "\""));
  page.MarkAndRefresh();
}

constexpr SecondaryDocument RamblerFlashConfig{
    .name = "Rambler flash configuration", .reportedTag = 5, .read = ReadRamblerDocument};

// This is the service's document list; tests reach the reader as documents[0].
constexpr const SecondaryDocument* kDocuments[] = {&RamblerFlashConfig};

}  // namespace

extern constexpr Service RamblerService{
    .name = "Rambler", .label = "rambler", .walk = RequestRambler, .documents = kDocuments};

}  // namespace korvane
