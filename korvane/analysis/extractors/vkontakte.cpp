// VKontakte: two layouts of its audio lists, its video player, and the titles of the media the
// traffic watcher reports from its pages.
//
// Audio lists of the first layout start playback through
// operate(row, server, user, 'hash', duration), with performer, title and duration elements
// further on in the row. Those of the second start it through playAudioNew(...) and carry the
// file address, without its scheme, in a hidden field: value=http://<file>,<seconds>.
//
// The video page configures its player by loadFlashPlayer({...}) with the keys host, uid, vtag,
// vkid, hd and no_flv; the video's name is the last part of the breadcrumb.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

// ---- audio, operate rows ----

namespace {

constexpr std::string_view kOperateRowMarker = "onclick=\"return operate";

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

// Each row is read from its own markup only: a row that lacks an element falls back within
// itself instead of borrowing the next row's (and swallowing that row), and the page is
// scanned once however many rows it has.
void ExtractVkOperateAudio(PageAnalysis& page, std::string_view text) {
  std::size_t at = text.find(kOperateRowMarker);
  while (at != std::string_view::npos) {
    std::string_view rest = text.substr(at + kOperateRowMarker.size());
    std::size_t next = rest.find(kOperateRowMarker);
    AddOperateRow(page, Trimmed(rest.substr(0, next)));
    at = next == std::string_view::npos ? next : at + kOperateRowMarker.size() + next;
  }
}

// ---- audio, playAudioNew rows ----

constexpr std::string_view kPlayAudioNewRowMarker = "onclick=\"playAudioNew";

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

// Each row is read from its own markup only, so a row without a file field never takes the
// next row's, and the page is scanned once however many rows it has.
void ExtractVkPlayAudioNew(PageAnalysis& page, std::string_view text) {
  std::size_t at = text.find(kPlayAudioNewRowMarker);
  while (at != std::string_view::npos) {
    std::string_view rest = text.substr(at + kPlayAudioNewRowMarker.size());
    std::size_t next = rest.find(kPlayAudioNewRowMarker);
    if (!AddPlayAudioNewRow(page, Trimmed(rest.substr(0, next)))) return;
    at = next == std::string_view::npos ? next : at + kPlayAudioNewRowMarker.size() + next;
  }
}

// ---- video player ----

constexpr std::string_view kCrumbSeparator = "</A> \u00bb ";
constexpr std::array<std::string_view, 5> kLevelLabels = {"240", "360", "480", "720", "1080"};

// Levels above the last known one keep its label.
std::string_view LevelLabel(int level) {
  return kLevelLabels[level < static_cast<int>(kLevelLabels.size()) ? static_cast<std::size_t>(level)
                                                                    : kLevelLabels.size() - 1];
}

std::string_view ArgValue(std::string_view args, std::string_view key) {
  return TextBefore(TextAfter(args, key), "\"");
}

// A 32-bit decimal integer with an optional sign, as the player writes it; its low byte is
// what counts. nullopt for anything else.
std::optional<std::uint8_t> LowByteOf(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

void ExtractVkVideo(PageAnalysis& page, std::string_view text) {
  std::string title(TextBefore(TextAfter(TextAfter(text, kCrumbSeparator), kCrumbSeparator), "<"));
  std::string_view args = TextBefore(TextAfter(text, "loadFlashPlayer({\""), ");");

  std::string host = ReplaceAll(ArgValue(args, "host\":\""), "\\/", "/");
  if (!host.starts_with("http://")) host.insert(0, "http://");
  if (!host.ends_with("/")) host += '/';
  std::string_view uid = ArgValue(args, "uid\":\"");
  std::string_view vtag = ArgValue(args, "vtag\":\"");
  std::string_view vkid = ArgValue(args, "vkid\":\"");

  auto hd = LowByteOf(TextBefore(TextAfter(args, "hd\":"), ","));
  auto noFlv = LowByteOf(TextBefore(TextAfter(args, "no_flv\":"), ","));
  if (!hd || !noFlv) return;

  int first = 0;
  if (*noFlv == 0) {
    std::string flv = host;
    if (uid != "0") {
      flv += "u";
      flv += uid;
      flv += "/video/";
      flv += vtag;
      flv += ".flv";
    } else {
      flv += "assets/videos/";
      flv += vtag;
      flv += vkid;
      flv += ".vk.flv";
    }
    page.Add(title, {}, flv, {}, {}, "-", {});
    first = 1;
  } else if (*noFlv != 1) {
    return;
  }
  for (int level = first; level <= *hd; ++level) {
    std::string_view label = LevelLabel(level);
    std::string address =
        host + "u" + std::string(uid) + "/video/" + std::string(vtag) + "." + std::string(label) + ".mp4";
    page.Add(title + " [" + std::string(label) + "p]", {}, address, {}, {}, "-", {});
  }
}

// ---- titles of reported media ----

std::string VkVideoTitle(std::string_view page, std::string_view pageTitle) {
  std::string_view id = cut::Between(page, "<DIV id=video_background", " ");
  if (id.empty()) id = cut::Between(page, "onclick=\"return videoview.addSmall('", "'");
  if (id.empty()) return std::string(pageTitle);

  std::string_view marker;
  for (std::string_view m :
       {"\"return showVideo('", "\"return Video.show(event, '", "\"return videoview.addSmall('"})
    if (Contains(page, m)) {
      marker = m;
      break;
    }
  if (marker.empty()) return std::string(pageTitle);

  // Keep only the last call for this video: its link carries the title.
  const std::string call = cut::Concat({marker, id});
  for (;;) {
    const std::string_view next = TextAfterOr(page, call, {});
    if (!Contains(next, call)) break;
    page = next;
  }
  const std::string link = cut::Concat({"<A ", cut::Between(page, "<A ", "</A"), "</A>"});
  std::string name = StripTags(link);
  return name.empty() ? std::string(pageTitle) : name;
}

std::string VkontakteMediaTitle(PageAnalysis& page, std::string_view address, const std::string& pageTitle) {
  if (address.ends_with(".mp3")) return pageTitle;
  return VkVideoTitle(page.Page().BodyMarkup(), pageTitle);
}

}  // namespace

// ---- descriptor ----

constexpr MarkerRow VkOperateAudioRow{
    .name = "VKontakte audio list, operate rows",
    .recognises = [](const PageAnalysis&,
                     std::string_view text) { return Contains(text, kOperateRowMarker); },
    .extract = ExtractVkOperateAudio};
constexpr MarkerRow VkPlayAudioNewRow{
    .name = "VKontakte audio list, playAudioNew rows",
    .recognises = [](const PageAnalysis&,
                     std::string_view text) { return Contains(text, kPlayAudioNewRowMarker); },
    .extract = ExtractVkPlayAudioNew};
constexpr MarkerRow VkVideoRow{
    .name = "VKontakte video player",
    .recognises = [](const PageAnalysis&,
                     std::string_view text) { return Contains(text, "loadFlashPlayer({\""); },
    .extract = ExtractVkVideo};
constexpr const MarkerRow* kRows[] = {&VkOperateAudioRow, &VkPlayAudioNewRow, &VkVideoRow};
// Its pages are analysed only by the timer: a completed page runs no walk.
extern constexpr Service VkontakteService{
    .name = "VKontakte",
    .label = "vkontakte",
    .timer = {.name = "PssTmr", .intervalMs = 2000, .scroll = PaneScroll::Keep},
    .rows = kRows,
    .title = VkontakteMediaTitle,
    .hidesOutdatedBrowserNotice = true};

}  // namespace korvane
