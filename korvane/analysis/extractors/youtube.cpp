// YouTube watch page: the player's script carries "fmt_url_map": "<format>|<address>,..." with
// the addresses' slashes escaped as \/ and ampersands as \u0026; every address is one entry.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

namespace {

void ExtractYouTube(PageAnalysis& page, std::string_view text) {
  const std::string pageTitle = page.Page().DocumentTitle();
  std::string map(TextBeforeOr(TextAfterOr(text, "\"fmt_url_map\": \"", {}), "\"", {}));
  map = ReplaceAll(ReplaceAll(map, "\\/", "/"), "\\u0026", "&");

  const std::string baseTitle(TextAfter(pageTitle, "YouTube - "));
  constexpr std::string_view kScheme = "http://";
  constexpr std::size_t npos = std::string_view::npos;
  std::string_view rest = map;
  // Absolute position in `map` of the first "|" or "," at or after `rest`, kept between items
  // so that a map without either is not searched to its end once per address.
  std::size_t cut = 0;
  bool cutKnown = false;
  int n = 1;
  for (std::size_t at = rest.find(kScheme); at != npos; ++n) {
    if (n == 1) page.Links().PageLinks.Clear();
    rest = Trimmed(rest.substr(at + kScheme.size()));
    const std::size_t from = static_cast<std::size_t>(rest.data() - map.data());
    if (!cutKnown || (cut != npos && cut < from)) {
      cut = map.find_first_of("|,", from);
      cutKnown = true;
    }
    at = rest.find(kScheme);
    // The address runs up to the next "|" or ",", and never into the next address: a map
    // whose separators are missing would otherwise repeat its whole rest in every entry.
    std::size_t end = cut == npos ? rest.size() : cut - from;
    if (at < end) end = at;
    std::string item = "http://" + std::string(Trimmed(rest.substr(0, end)));
    std::string title = baseTitle;
    if (n >= 2) title += " (" + std::to_string(n) + ")";
    page.Add(title, {}, item, {}, {}, "-", {});
  }
}

}  // namespace

constexpr MarkerRow YouTubeRow{
    .name = "YouTube page",
    .recognises = [](const PageAnalysis& page,
                     std::string_view) { return SiteMatches("youtube", page.CurrentPageAddress); },
    .extract = ExtractYouTube};
constexpr const MarkerRow* kRows[] = {&YouTubeRow};
// The player's format map is in the source as loaded, not in the body markup.
extern constexpr Service YouTubeService{
    .name = "YouTube",
    .label = "youtube",
    .timer = {.name = "YTTmr", .intervalMs = 2000, .reads = PageText::DocumentSource},
    .rows = kRows,
    .title = [](PageAnalysis&, std::string_view, const std::string& pageTitle) {
      return std::string(TextAfter(pageTitle, "YouTube - "));
    }};

}  // namespace korvane
