// VKontakte audio list whose rows start playback through
// operate(row, server, user, 'hash', duration), with performer, title and duration elements
// further on in the row.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"
#include "common/text.h"

namespace korvane {
namespace {

constexpr std::string_view kRowMarker = "onclick=\"return operate";

// "http://cs<server>.<domain>/u<user>/audio/<hash>.mp3"
std::string AudioAddress(std::string_view server, std::string_view user, std::string_view hash) {
  std::string address = "http://cs";
  address += server;
  address += '.';
  address += VkontakteDomain;
  address += "/u";
  address += user;
  address += "/audio/";
  address += hash;
  address += ".mp3";
  return address;
}

// Performer and song elements hold plain text or a link around it.
std::string_view ElementText(std::string_view text) {
  if (text.starts_with("<A")) return TextBefore(TextAfter(text, "\">"), "<");
  return TextBefore(text, "<");
}

// One row: the text after the row's marker up to the next row's marker.
void AddOperateRow(PageAnalysis& page, std::string_view text) {
  std::string address;
  std::string_view direct = TextBefore(TextAfter(text, "','"), "'");
  if (direct.ends_with(".mp3")) {
    address = direct;
  } else {
    text = TextAfter(text, ",");
    std::string_view server = TextBefore(text, ",");
    text = TextAfter(text, ",");
    std::string_view user = TextBefore(text, ",");
    text = TextAfter(text, ",'");
    std::string_view hash = TextBefore(text, "'");
    address = AudioAddress(server, user, hash);
  }
  text = TextAfter(TextAfter(text, "id=performer"), ">");
  std::string_view performer = ElementText(text);
  text = TextAfter(TextAfter(text, "id=title"), ">");
  std::string_view song = ElementText(text);
  std::string_view duration = TextBeforeOr(TextAfterOr(text, "duration>", {}), "<", {});
  page.Add(Trimmed(performer), Trimmed(song), address, duration, {}, "-", {});
}

}  // namespace

// Each row is read from its own markup only: a row that lacks an element falls back within
// itself instead of borrowing the next row's (and swallowing that row), and the page is
// scanned once however many rows it has.
void ExtractVkOperateAudio(PageAnalysis& page, std::string_view text) {
  std::size_t at = text.find(kRowMarker);
  while (at != std::string_view::npos) {
    std::string_view rest = text.substr(at + kRowMarker.size());
    std::size_t next = rest.find(kRowMarker);
    AddOperateRow(page, Trimmed(rest.substr(0, next)));
    at = next == std::string_view::npos ? next : at + kRowMarker.size() + next;
  }
}

}  // namespace korvane
