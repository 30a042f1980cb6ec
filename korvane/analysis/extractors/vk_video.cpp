// VKontakte video page: the player is configured by loadFlashPlayer({...}) with the keys host,
// uid, vtag, vkid, hd and no_flv; the video's name is the last part of the breadcrumb.
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "common/text.h"

namespace korvane {
namespace {

constexpr std::string_view kCrumbSeparator = "</A> \u00bb ";
constexpr std::array<std::string_view, 5> kLevelLabels = {"240", "360", "480", "720", "1080"};

// Levels above the last known one keep its label.
std::string_view LevelLabel(int level) {
  return kLevelLabels[level < static_cast<int>(kLevelLabels.size()) ? level : kLevelLabels.size() - 1];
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

}  // namespace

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

}  // namespace korvane
