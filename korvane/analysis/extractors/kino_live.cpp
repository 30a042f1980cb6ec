// kino-live: the player file in the page, or the page's own analysis, or its playlist.
// Its player takes its file as "file=http://...": the film is named by the page title, whose
// site suffix after " »" is dropped.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kKinoLiveWebHost = "kino-live.org";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument KinoLivePlaylist;

void ExtractKinoLive(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view value = Between(markup, "file=http://", "\"");
  if (!value.empty()) {
    page.Add(page.Page().DocumentTitle(), {}, Concat({"http://", value}));
    page.MarkAndRefresh();
    return;
  }
  if (Contains(markup, ".flv\"")) {
    page.Upd({});
    return;
  }
  // Only a playlist is named: it is asked for even when the page names none, which also keeps
  // SetID from taking the page for a player file.
  const std::string lines = page.Page().DocumentSourceLines();
  std::string_view list = TextBefore(TextAfter(lines, "&amp;pl="), "\"");
  if (!list.ends_with(".txt")) list = {};
  RequestSecondaryDocument(page, KinoLivePlaylist, std::string(list));
}

// The playlist: "comment" and "file" pairs, one entry each.
void ReadKinoLivePlaylist(PageAnalysis& page, std::string_view text) {
  if (!IsAwaitedDocument(page, text, "\"comment\"")) return;
  const std::string pageTitle = page.Page().DocumentTitle();
  const std::string_view film = TextBeforeOr(pageTitle, " \xC2\xBB", pageTitle);
  MarkerScan scan(text);
  while (scan.Contains(text, "\"comment\"")) {
    // A marker missing here would leave the text as it was; the playlist ends there.
    if (!scan.Contains(text, "\"comment\":\"")) break;
    text = scan.After(text, "\"comment\":\"");
    const std::string comment = ReplaceAll(scan.Before(text, "\""), "?", "");
    if (!scan.Contains(text, "\"file\":\"")) break;
    text = scan.After(text, "\"file\":\"");
    const std::string_view file = scan.Before(text, "\"");
    page.Add(Concat({film, " - ", comment}), {}, file);
  }
  page.MarkAndRefresh();
}

void ExtractKinoLiveFile(PageAnalysis& page, std::string_view text) {
  const std::string address = "http://" + std::string(TextBefore(TextAfter(text, "file=http://"), "\""));
  const std::string documentTitle = page.Page().DocumentTitle();
  page.Add(TextBeforeOr(documentTitle, " »", documentTitle), {}, address);
}

// The player file is taken from the analysed page unless this page has asked for its playlist.
constexpr MarkerRow KinoLiveFileRow{.name = "kino-live player file",
                                    .recognises =
                                        [](const PageAnalysis& page, std::string_view text) {
                                          return OnWebHost(page.CurrentPageAddress, kKinoLiveWebHost) &&
                                                 page.XmlRequestPage != page.CurrentPageAddress &&
                                                 Contains(text, ".flv\"");
                                        },
                                    .extract = ExtractKinoLiveFile};
constexpr const MarkerRow* kRows[] = {&KinoLiveFileRow};
constexpr SecondaryDocument KinoLivePlaylist{
    .name = "kino-live playlist", .reportedTag = 1, .read = ReadKinoLivePlaylist};
constexpr const SecondaryDocument* kDocuments[] = {&KinoLivePlaylist};

}  // namespace

extern constexpr Service KinoLiveService{.name = "kino-live",
                                         .label = "kino-live",
                                         .walk = ExtractKinoLive,
                                         .rows = kRows,
                                         .documents = kDocuments};

}  // namespace korvane
