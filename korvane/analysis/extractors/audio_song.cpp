// Audio lists whose rows are "audioSong" DIVs carrying the title and address as attributes,
// followed by an "audioTime" DIV with the play time.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/marker_scan.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

namespace {

void ExtractAudioSongRows(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kRow = "<DIV class=audioSong";
  constexpr std::string_view kTime = "<DIV class=audioTime>";
  MarkerScan scan(text);
  while (scan.Contains(text, "<DIV class=audioTime")) {
    const std::size_t before = text.size();
    text = scan.After(text, kRow);
    const std::string_view title = scan.Before(scan.After(text, "title=\""), "\"");
    const std::string_view address = scan.Before(scan.After(text, "url=\""), "\"");
    if (address.ends_with(".mp3")) {
      const std::string_view duration = scan.Before(scan.After(text, kTime), "<");
      text = scan.After(text, kTime);
      page.Add(title, {}, address, duration);
    }
    // Without a further row (or a time cell written otherwise) the markers no longer move the
    // text on; the rows found so far are all there is.
    if (text.size() == before) break;
  }
}

}  // namespace

constexpr MarkerRow AudioSongRow{.name = "audioSong list",
                                 .recognises =
                                     [](const PageAnalysis&, std::string_view text) {
                                       return Contains(text, "<DIV class=audioSong") &&
                                              Contains(text, "<DIV class=audioTime>");
                                     },
                                 .extract = ExtractAudioSongRows};
constexpr const MarkerRow* kRows[] = {&AudioSongRow};
// A layout, not a site: recognised on any page.
extern constexpr Service AudioSongListService{.name = "audioSong list", .rows = kRows};

}  // namespace korvane
