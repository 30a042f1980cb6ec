// Jamendo: the tracks of an album page or of a track list, and the page's own track.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

// Every track address built by AddTrack points at this host.
constexpr std::string_view kJamendoStreamHost = "stream.jamendo.com";

using namespace cut;

namespace {

void AddTrack(PageAnalysis& page, std::string_view name, std::string_view id, std::string_view duration) {
  page.Add(name, {},
           Concat({"http://", kJamendoStreamHost, "/stream/", id, "/mp31/", UrlEncode(name), ".mp3"}),
           duration);
}

void ExtractJamendo(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  MarkerScan scan(markup);
  std::string_view rest = markup;
  // The artist is taken from the g_artist_name link and, when that is missing, from the page_title
  // heading.
  std::string_view artist = Between(TextAfterOr(rest, "g_artist_name title=\"\"", {}), "\">", "<");
  if (artist.empty()) artist = Between(rest, "page_title>", "<");

  // Album rows take priority; list rows are read only when the page has no title_tracks marker at
  // all.
  if (scan.Contains(rest, "class=title_tracks>")) {
    while (scan.Contains(rest, "class=title_tracks>")) {
      rest = scan.AfterOr(rest, "class=title_tracks>", {});
      std::string name(Between(scan, rest, "\">", "<"));
      if (!artist.empty()) name = Concat({artist, " - ", name});
      const std::string_view id = Between(scan, rest, "track', ", ")");
      const std::string_view duration = Between(scan, rest, "class=duration>", "<");
      // A row with no id or no name is skipped, but rest has already moved past its marker, so the
      // walk goes on to the next row.
      if (!id.empty() && !name.empty()) AddTrack(page, name, id, duration);
    }
  } else {
    while (scan.Contains(rest, "cover_small_container>")) {
      rest = scan.AfterOr(rest, "cover_small_container>", {});
      const std::string_view name = Between(scan, rest, "track_name title=\"", "\"");
      const std::string_view id = Between(scan, rest, "/track/", "\"");
      const std::string_view duration = Between(scan, rest, "SMALL>", "<");
      if (!id.empty() && !name.empty()) AddTrack(page, name, id, duration);
    }
  }

  constexpr std::string_view playMarker = R"(play("\/track\/\/?id=)";
  // rest now starts after the last row marker read, or is the whole markup when there were no
  // rows. The play marker and page_title are therefore found only after the rows.
  if (Contains(rest, playMarker)) {
    const std::string_view name = Between(rest, "page_title>", "<");
    const std::string_view id = Between(rest, playMarker, "\"");
    if (!id.empty() && !name.empty()) AddTrack(page, name, id, {});
  }
  // This refreshes once, after every track has been added.
  page.RefreshList();
}

}  // namespace

extern constexpr Service JamendoService{.name = "Jamendo", .label = "jamendo", .walk = ExtractJamendo};

}  // namespace korvane
