// Weborama's song list, read from the saved sources of the page's frames. Each row carries the
// song id in a ["..."] script argument; the file lies on the audio host under the id's first
// two characters. The name is built from the "Artist:" cell and the song link, both
// form-encoded UTF-8.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/marker_scan.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kWeboramaAudioHost = "audio.weborama.ru";

namespace {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, code = lead & 0x07;
  else
    return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool outside = (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
  return overlong || outside ? 0 : length;
}

// The decoded name is read as UTF-8 into the program's code page (UTF-8 here): valid text
// passes unchanged, a byte that starts no valid sequence becomes "?" as a code-page
// conversion renders a character it lacks.
std::string FromUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) {
      out += '?';
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

// "Artist:" -> "Artist - "
std::string ArtistPrefix(std::string_view head) { return ReplaceAll(Trimmed(head), ":", " - "); }

void ExtractWeborama(PageAnalysis& page, std::string_view text) {
  std::string_view marker;
  if (text.find("id=\"songList_albumSong_") != std::string_view::npos) {
    marker = "id=\"songList_albumSong_";
  } else if (text.find("<div id=\"songList_") != std::string_view::npos) {
    marker = "<div id=\"songList_";
  } else {
    return;
  }
  MarkerScan scan(text);
  while (scan.Contains(text, marker)) {
    text = scan.After(text, marker);
    std::string duration;

    const std::string_view id = scan.Before(scan.After(text, "[\""), "\"");
    const std::string address = "http://" + std::string(kWeboramaAudioHost) + "/audio/" +
                                std::string(id.substr(0, 2)) + "/" + std::string(id);

    std::string head(scan.BeforeOr(scan.AfterOr(text, "\"title\">", {}), "<a", {}));
    if (head.empty()) head = scan.BeforeOr(scan.AfterOr(text, "/\">", {}), "<", {});
    std::string name;
    if (head.find(':') != std::string::npos) {
      name = ArtistPrefix(head);
    } else {
      head = StripTags(scan.BeforeOr(scan.AfterOr(text, "\"artist\">", {}), "<a", {}));
      if (head.find(':') != std::string::npos) name = ArtistPrefix(head);
    }
    name += StripTags(scan.BeforeOr(scan.AfterOr(text, "/\">", {}), "</a", {}));
    if (name.empty()) continue;
    name = FromUtf8(UrlDecode(name));

    std::string_view tail =
        scan.BeforeOr(scan.AfterOr(scan.AfterOr(text, "</a>", {}), "<span class=", {}), "</", {});
    const bool timeCell =
        tail.find("\"time\"") != std::string_view::npos || tail.find("\"length\"") != std::string_view::npos;
    if (timeCell && tail.find(':') != std::string_view::npos) {
      while (tail.find("\">") != std::string_view::npos) tail = scan.AfterOr(tail, "\">", {});
      duration = tail;
    }
    page.Add(name, {}, address, duration, {}, "-", "mp3");
  }
}

}  // namespace

constexpr MarkerRow WeboramaRow{
    .name = "Weborama song list",
    .recognises = [](const PageAnalysis&, std::string_view text) { return Contains(text, "id=\"songList"); },
    .extract = ExtractWeborama};
constexpr const MarkerRow* kRows[] = {&WeboramaRow};
// The song list lives in the page's frames, complete only a moment after the page.
extern constexpr Service WeboramaService{
    .name = "Weborama",
    .label = "weborama",
    .timer = {.name = "WRamaTmr", .intervalMs = 1000, .reads = PageText::FramesSource},
    .onComplete = OnComplete::StartTimer,
    .rows = kRows};

}  // namespace korvane
