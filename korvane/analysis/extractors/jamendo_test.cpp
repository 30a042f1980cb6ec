/*
 * Tests the Jamendo walk. It covers album rows whose artist comes from the artist link or from the
 * page title, album rows without an id being skipped, track-list rows, and the track page's play
 * marker. Expected addresses hold the URL-encoded display name, where a space becomes "+" and "-"
 * becomes "%2D". The second test runs the walk through DocumentComplete.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service JamendoService;

namespace {

using testing::Entry;
using testing::TestPage;

constexpr const char* kStream = "http://stream.jamendo.com/stream/";

std::string AlbumRow(const std::string& id, const std::string& name, const std::string& duration) {
  // The id for album rows is read from the onclick text "play('track', id)"; the href is not used.
  return "<TD class=title_tracks><A href=\"/track/" + id + "\" onclick=\"play('track', " + id + ")\">" +
         name + "</A></TD><TD class=duration>" + duration + "</TD>";
}

std::string ListRow(const std::string& id, const std::string& name, const std::string& duration) {
  // The name comes from the title attribute, the id from the text after "/track/" in the href, and
  // the duration from SMALL.
  return "<DIV class=cover_small_container><A class=track_name title=\"" + name +
         "\" href=\"http://www.jamendo.com/track/" + id + "\">" + name + "</A><SMALL>" + duration +
         "</SMALL></DIV>";
}

TEST(Jamendo, AlbumListAndTrackPages) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Entry> entries;
  };
  // In "album row without id skipped", the second row has no "track', " text, so its id is empty.
  // With no artist link or page_title, names stand alone.
  const std::vector<Case> cases = {
      {"album with artist",
       "<H1><A class=g_artist_name title=\"\" href=\"/artist/band\">Band</A></H1>" +
           AlbumRow("101", "Intro", "1:05") + AlbumRow("102", "Outro", "2:10"),
       {{"Band - Intro", "", std::string(kStream) + "101/mp31/Band+%2D+Intro.mp3", "1:05"},
        {"Band - Outro", "", std::string(kStream) + "102/mp31/Band+%2D+Outro.mp3", "2:10"}}},
      {"album, artist from the page title",
       "<H1 class=page_title>Solo</H1>" + AlbumRow("7", "One", "3:00"),
       {{"Solo - One", "", std::string(kStream) + "7/mp31/Solo+%2D+One.mp3", "3:00"}}},
      {"album row without id skipped",
       AlbumRow("8", "Found", "1:00") + "<TD class=title_tracks><A href=\"#\">Lost</A></TD>",
       {{"Found", "", std::string(kStream) + "8/mp31/Found.mp3", "1:00"}}},
      {"track list",
       ListRow("55", "Rain", "4:00") + ListRow("56", "Sun", "3:30"),
       {{"Rain", "", std::string(kStream) + "55/mp31/Rain.mp3", "4:00"},
        {"Sun", "", std::string(kStream) + "56/mp31/Sun.mp3", "3:30"}}},
      {"track page",
       "<H1 class=page_title>Lonely</H1><A onclick='play(\"\\/track\\/\\/?id=77\")'>",
       {{"Lonely", "", std::string(kStream) + "77/mp31/Lonely.mp3", ""}}},
      {"track page without a name",
       ListRow("55", "Rain", "4:00") + "<A onclick='play(\"\\/track\\/\\/?id=77\")'>",
       {{"Rain", "", std::string(kStream) + "55/mp31/Rain.mp3", "4:00"}}},
  };
  for (const auto& c : cases) {
    TestPage p("http://www.jamendo.com/en/album/1");
    p.texts.body = c.body;
    JamendoService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    if (!c.entries.empty()) {
      // The snapshot matching the digest shows that RefreshList ran.
      EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << c.name << ": shown at once";
    }
  }
}

TEST(Jamendo, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://www.jamendo.com/en/list/1");
  p.texts.body = ListRow("1", "A", "1:00");
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
