// VKontakte audio list whose rows start playback through playAudioNew(...) and carry the file
// address, without its scheme, in a hidden field: value=http://<file>,<seconds>.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "common/text.h"

namespace korvane {
namespace {

constexpr std::string_view kRowMarker = "onclick=\"playAudioNew";

// One row: the text after the row's marker up to the next row's marker. False when the row
// has no file field, which ends the list.
bool AddPlayAudioNewRow(PageAnalysis& page, std::string_view text) {
  std::string_view file = TextBeforeOr(TextAfterOr(text, "value=http://", {}), ",", {});
  text = TextAfterOr(text, "\">", {});
  if (file.empty()) return false;
  std::string_view duration = TextBefore(TextAfter(text, "fl_r\">"), "<");
  std::string performer = StripTags(TextBefore(TextAfter(TextAfter(text, "<A"), "\">"), "</"));
  std::string song = StripTags("<" + std::string(TextBefore(TextAfter(text, "- <"), "</")));
  page.Add(performer, Trimmed(song), "http://" + std::string(file), duration, {}, "-", "mp3");
  return true;
}

}  // namespace

// Each row is read from its own markup only, so a row without a file field never takes the
// next row's, and the page is scanned once however many rows it has.
void ExtractVkPlayAudioNew(PageAnalysis& page, std::string_view text) {
  std::size_t at = text.find(kRowMarker);
  while (at != std::string_view::npos) {
    std::string_view rest = text.substr(at + kRowMarker.size());
    std::size_t next = rest.find(kRowMarker);
    if (!AddPlayAudioNewRow(page, Trimmed(rest.substr(0, next)))) return;
    at = next == std::string_view::npos ? next : at + kRowMarker.size() + next;
  }
}

}  // namespace korvane
