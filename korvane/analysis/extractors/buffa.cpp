// Buffa's track list: each "s-track_info" row holds the song link, then (optionally) the artist
// link, the play time in an "s-count" DIV and addSongToPlayList(<id>) for the stream.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/marker_scan.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kBuffaStreamHost = "stream.buffa.ru";

namespace {

void ExtractBuffa(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kRow = "<DIV class=\"s-track_info";
  MarkerScan scan(text);
  while (scan.Contains(text, kRow)) {
    text = scan.AfterOr(text, kRow, {});
    text = scan.AfterOr(text, "\">", {});
    const std::string song = StripTags(scan.BeforeOr(text, "</A>", {}));
    text = scan.AfterOr(text, "</A>", {});
    text = scan.AfterOr(text, " ", {});
    const std::string artist =
        text.starts_with("<A ") ? StripTags(scan.BeforeOr(text, "</A>", {})) : std::string();
    const std::string title = artist.empty() ? song : artist + " - " + song;
    text = scan.AfterOr(text, "\">", {});
    // The count cell's rest of the opening tag is closed into a tag of its own and stripped.
    const std::string duration = StripTags(
        "<DIV><" + std::string(scan.BeforeOr(scan.AfterOr(text, "<DIV class=\"s-count", {}), "</DIV>", {})) +
        "</DIV>");
    const std::string_view id = scan.BeforeOr(scan.AfterOr(text, "addSongToPlayList(", {}), ")", {});
    const std::string address = "http://" + std::string(kBuffaStreamHost) + "/song/" + std::string(id);
    text = scan.AfterOr(text, "\">", {});
    if (title.empty()) return;
    page.Add(title, {}, address, duration, {}, "-", "mp3");
  }
}

}  // namespace

constexpr MarkerRow BuffaRow{
    .name = "Buffa track list",
    .recognises = [](const PageAnalysis&,
                     std::string_view text) { return Contains(text, "<DIV class=\"s-track_info"); },
    .extract = ExtractBuffa};
constexpr const MarkerRow* kRows[] = {&BuffaRow};
extern constexpr Service BuffaService{
    .name = "Buffa", .label = "buffa", .timer = {.name = "BuffaTmr", .intervalMs = 1000}, .rows = kRows};

}  // namespace korvane
