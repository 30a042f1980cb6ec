// Buffa's track list: each "s-track_info" row holds the song link, then (optionally) the artist
// link, the play time in an "s-count" DIV and addSongToPlayList(<id>) for the stream.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/analysis/text.h"

namespace korvane {

void ExtractBuffa(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kRow = "<DIV class=\"s-track_info";
  while (text.find(kRow) != std::string_view::npos) {
    text = TextAfterOr(text, kRow, {});
    text = TextAfterOr(text, "\">", {});
    const std::string song = StripTags(TextBeforeOr(text, "</A>", {}));
    text = TextAfterOr(text, "</A>", {});
    text = TextAfterOr(text, " ", {});
    const std::string artist = text.starts_with("<A ") ? StripTags(TextBeforeOr(text, "</A>", {})) : std::string();
    const std::string title = artist.empty() ? song : artist + " - " + song;
    text = TextAfterOr(text, "\">", {});
    // The count cell's rest of the opening tag is closed into a tag of its own and stripped.
    const std::string duration =
        StripTags("<DIV><" + std::string(TextBeforeOr(TextAfterOr(text, "<DIV class=\"s-count", {}), "</DIV>", {})) + "</DIV>");
    const std::string_view id = TextBeforeOr(TextAfterOr(text, "addSongToPlayList(", {}), ")", {});
    const std::string address = "http://" + std::string(BuffaStreamHost) + "/song/" + std::string(id);
    text = TextAfterOr(text, "\">", {});
    if (title.empty()) return;
    page.Add(title, {}, address, duration, {}, "-", "mp3");
  }
}

}  // namespace korvane
