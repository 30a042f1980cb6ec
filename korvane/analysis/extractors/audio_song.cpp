// Audio lists whose rows are "audioSong" DIVs carrying the title and address as attributes,
// followed by an "audioTime" DIV with the play time.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/text.h"

namespace korvane {

void ExtractAudioSongRows(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kRow = "<DIV class=audioSong";
  constexpr std::string_view kTime = "<DIV class=audioTime>";
  while (text.find("<DIV class=audioTime") != std::string_view::npos) {
    const std::size_t before = text.size();
    text = TextAfter(text, kRow);
    const std::string_view title = TextBefore(TextAfter(text, "title=\""), "\"");
    const std::string_view address = TextBefore(TextAfter(text, "url=\""), "\"");
    if (address.ends_with(".mp3")) {
      const std::string_view duration = TextBefore(TextAfter(text, kTime), "<");
      text = TextAfter(text, kTime);
      page.Add(title, {}, address, duration);
    }
    // Without a further row (or a time cell written otherwise) the markers no longer move the
    // text on; the rows found so far are all there is.
    if (text.size() == before) break;
  }
}

}  // namespace korvane
