// Vimeo's page builds each player from a script object with the clip's timestamp, signature,
// title and offered qualities; the player host redirects a signed request to the file. The
// redirect is not worth probing, so the entries carry an unknown size, are seeded into the
// probe cache and keep the page as their alternative address.
#include <string>
#include <string_view>

#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/analysis/text.h"
#include "korvane/links/media_link.h"

namespace korvane {

void ExtractVimeo(PageAnalysis& page, std::string_view text) {
  constexpr std::string_view kPlayer = "document.getElementById('player_";
  struct Quality {
    std::string_view name, label;
  };
  constexpr Quality kQualities[] = {{"sd", "[SD]"}, {"hd", "[HD]"}, {"mobile", "[Mobile]"}};

  while (text.find(kPlayer) != std::string_view::npos) {
    text = TextAfterOr(text, kPlayer, {});
    const std::string_view clip = TextBeforeOr(text, "_", {});
    if (!IsDigits(clip)) return;
    const std::string_view stamp = TextBeforeOr(TextAfterOr(text, "\"timestamp\":", {}), ",", {});
    const std::string_view signature = TextBeforeOr(TextAfterOr(text, "\"signature\":\"", {}), "\"", {});
    const std::string_view title = TextBeforeOr(TextAfterOr(text, "\"title\":\"", {}), "\"", {});
    const std::string_view files = TextBeforeOr(TextAfterOr(TextAfterOr(text, "\"files\":{\"", {}), ":[", {}), "]", {});
    for (const Quality& quality : kQualities) {
      if (files.find(quality.name) == std::string_view::npos) continue;
      const std::string address = "http://" + std::string(VimeoPlayerHost) + "/play_redirect?clip_id=" +
                                  std::string(clip) + "&sig=" + std::string(signature) + "&time=" +
                                  std::string(stamp) + "&quality=" + std::string(quality.name) +
                                  "&codecs=H264,VP8,VP6";
      page.Add(std::string(title) + " " + std::string(quality.label), {}, address, {}, UnknownSize,
               page.CurrentPageAddress);
      page.Seed(address);
    }
  }
}

}  // namespace korvane
