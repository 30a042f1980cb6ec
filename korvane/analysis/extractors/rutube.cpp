// Rutube: the player names the movie, whose playlist holds the stream address.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kRutubeWebHost = "rutube.ru";
constexpr std::string_view kRutubeVideoHost = "video.rutube.ru";
constexpr std::string_view kRutubePlaylistHost = "bl.rutube.ru";

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument RutubePlaylist;

void RequestRutube(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string player = Concat({"<PARAM name=\"movie\" value=\"http://", kRutubeVideoHost, "/"});
  const std::string_view movie = Between(markup, player, "\"");
  const std::string_view track = Between(markup, "id=track_id>", "<");
  if (movie.empty() || !IsDigits(track)) return;
  RequestSecondaryDocument(
      page, RutubePlaylist,
      Concat({kRutubePlaylistHost, "/", movie, ".xml?max-age=0&referer=", "http%3A%2F%2F", kRutubeWebHost,
              "%2Ftracks%2F", track, ".html%3Fv%3D", movie, "&schema=rtmp"}));
}

void ReadRutubeDocument(PageAnalysis& page, std::string_view text) {
  if (!IsAwaitedDocument(page, text, "<![CDATA[ ")) return;
  const std::string_view address = Between(text, "<![CDATA[ ", " ");
  if (!address.starts_with("http://")) return;
  page.Add(page.Page().DocumentTitle(), {}, address);
  page.MarkAndRefresh();
}

constexpr SecondaryDocument RutubePlaylist{
    .name = "Rutube playlist", .reportedTag = 9, .read = ReadRutubeDocument};

constexpr const SecondaryDocument* kDocuments[] = {&RutubePlaylist};

}  // namespace

// Rutube's timer starts on its own web host only, not on every host its label matches.
extern constexpr Service RutubeService{
    .name = "Rutube",
    .label = "rutube",
    .timer = {.name = "RtTimer",
              .intervalMs = 800,
              .scroll = PaneScroll::KeepWhileBrowserStays,
              .startsOn = [](std::string_view address) { return OnWebHost(address, kRutubeWebHost); }},
    .walk = RequestRutube,
    .documents = kDocuments};

}  // namespace korvane
