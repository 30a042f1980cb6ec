// 24video: the page names the clip's XML description with its normal and HQ addresses.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kVideo24WebHost = "www.24video.net";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument Video24Clip;

void RequestVideo24(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view movie = Between(markup, "<SPAN id=movie_rating movieId=\"", "\"");
  // The feature is looked for only after the clip-short-info marker; without that marker the text
  // is empty, and so is the feature.
  const std::string_view feature =
      Between(TextAfterOr(markup, "class=clip-short-info>", {}), "feature=", "\"");
  if (movie.empty() || feature.empty()) return;
  // The view page prefix is encoded whole, dots included, so that it rides in the href parameter
  // without splitting the outer query. The movie id and feature are added raw around an already
  // encoded ?feature=. For movie 31337 and feature top this gives
  // .../video/xml/31337?href=http%3A%2F%2Fwww%2E24video%2Enet%2Fvideo%2Fview%2F31337%3Ffeature%3Dtop&mode=play.
  const std::string viewPage = UrlEncode(Concat({"http://", kVideo24WebHost, "/video/view/"}));
  RequestSecondaryDocument(page, Video24Clip,
                           Concat({"http://", kVideo24WebHost, "/video/xml/", movie, "?href=", viewPage,
                                   movie, "%3Ffeature%3D", feature, "&mode=play"}));
}

void ReadVideo24Document(PageAnalysis& page, std::string_view text) {
  if (!IsAwaitedDocument(page, text, "url=\"")) return;
  const std::string_view title = AttributeValue(text, "txt");
  const std::string_view address = AttributeValue(text, "url");
  // The normal entry is added whenever the document is the awaited one, even with an empty url
  // value, but only a non-empty address is seeded.
  page.Add(title, {}, address, {}, UnknownSize);
  if (!address.empty()) page.Seed(address);
  const std::string_view high = AttributeValue(text, "urlHQ");
  if (!high.empty()) {
    page.Add(Concat({title, " [HQ]"}), {}, high, {}, UnknownSize);
    page.Seed(high);
  }
  page.MarkAndRefresh();
}

constexpr SecondaryDocument Video24Clip{
    .name = "24video clip description", .reportedTag = 7, .read = ReadVideo24Document};

constexpr const SecondaryDocument* kDocuments[] = {&Video24Clip};

}  // namespace

extern constexpr Service Video24Service{
    .name = "24video", .label = "24video", .walk = RequestVideo24, .documents = kDocuments};

}  // namespace korvane
