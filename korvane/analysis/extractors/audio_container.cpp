// Audio lists of "audioContainerTrack" rows, each with an embedded player whose flash
// variables carry the file address and the play time in milliseconds.
#include <charconv>
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/marker_scan.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

namespace {

// Whole decimal number with an optional sign, in the 32-bit range; false otherwise.
bool ParseInt(std::string_view text, int& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string MinutesAndSeconds(int seconds) {
  const int rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void ExtractAudioContainerRows(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kRow = "<DIV class=audioContainerTrack>";
  MarkerScan scan(text);
  while (scan.Contains(text, kRow)) {
    text = scan.After(scan.After(scan.After(text, kRow), "<A "), "\">");
    const std::string_view title = scan.Before(text, "</");
    text = scan.After(scan.After(text, "<OBJECT"), ";file=");
    const std::string address = std::string(scan.Before(text, ".mp3")) + ".mp3";
    std::string_view millis = scan.Before(scan.After(text, "time="), "&");
    millis = millis.substr(0, millis.size() >= 3 ? millis.size() - 3 : 0);
    int seconds = 0;
    if (!ParseInt(millis, seconds)) return;  // a malformed row ends the list; earlier rows stay
    page.Add(title, {}, address, MinutesAndSeconds(seconds));
  }
}

}  // namespace

constexpr MarkerRow AudioContainerRow{.name = "audioContainerTrack list",
                                      .recognises =
                                          [](const PageAnalysis&, std::string_view text) {
                                            return Contains(text, "<DIV class=audioContainerTrack>") &&
                                                   Contains(text, "<OBJECT");
                                          },
                                      .extract = ExtractAudioContainerRows};
constexpr const MarkerRow* kRows[] = {&AudioContainerRow};
// A layout, not a site: recognised on any page.
extern constexpr Service AudioContainerListService{.name = "audioContainerTrack list", .rows = kRows};

}  // namespace korvane
