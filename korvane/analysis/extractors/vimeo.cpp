// Vimeo's page builds each player from a script object with the clip's timestamp, signature,
// title and offered qualities; the player host redirects a signed request to the file. The
// redirect is not worth probing, so the entries carry an unknown size, are seeded into the
// probe cache and keep the page as their alternative address.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/extractors/marker_scan.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"
#include "korvane/links/media_link.h"

namespace korvane {

constexpr std::string_view kVimeoPlayerHost = "player.vimeo.com";

namespace {

void ExtractVimeo(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kPlayer = "document.getElementById('player_";
  struct Quality {
    std::string_view name, label;
  };
  constexpr Quality kQualities[] = {{"sd", "[SD]"}, {"hd", "[HD]"}, {"mobile", "[Mobile]"}};

  MarkerScan scan(text);
  while (scan.Contains(text, kPlayer)) {
    text = scan.AfterOr(text, kPlayer, {});
    const std::string_view clip = scan.BeforeOr(text, "_", {});
    if (!IsDigits(clip)) return;
    const std::string_view stamp = scan.BeforeOr(scan.AfterOr(text, "\"timestamp\":", {}), ",", {});
    const std::string_view signature = scan.BeforeOr(scan.AfterOr(text, "\"signature\":\"", {}), "\"", {});
    const std::string_view title = scan.BeforeOr(scan.AfterOr(text, "\"title\":\"", {}), "\"", {});
    const std::string_view files =
        scan.BeforeOr(scan.AfterOr(scan.AfterOr(text, "\"files\":{\"", {}), ":[", {}), "]", {});
    for (const Quality& quality : kQualities) {
      if (files.find(quality.name) == std::string_view::npos) continue;
      const std::string address = "http://" + std::string(kVimeoPlayerHost) +
                                  "/play_redirect?clip_id=" + std::string(clip) +
                                  "&sig=" + std::string(signature) + "&time=" + std::string(stamp) +
                                  "&quality=" + std::string(quality.name) + "&codecs=H264,VP8,VP6";
      page.Add(std::string(title) + " " + std::string(quality.label), {}, address, {}, UnknownSize,
               page.CurrentPageAddress);
      page.Seed(address);
    }
  }
}

}  // namespace

constexpr MarkerRow VimeoRow{
    .name = "Vimeo player",
    .recognises = [](const PageAnalysis&,
                     std::string_view text) { return Contains(text, "document.getElementById('player_"); },
    .extract = ExtractVimeo};
constexpr const MarkerRow* kRows[] = {&VimeoRow};
extern constexpr Service VimeoService{.name = "Vimeo",
                                      .label = "vimeo",
                                      .timer = {.name = "VimeoTmr", .intervalMs = 1000},
                                      .rows = kRows,
                                      .keepsEntriesOfLeftPage = true};

}  // namespace korvane
