/*
 * Tests the Buffa track-row extractor in two ways: called directly on built markup, and through a
 * completed page driven by the test clock. Track, Artist and Stream build the markup and the
 * expected stream addresses. One TestPage is shared by all cases, so its links are cleared before
 * each one. The second test shows that rows are taken only when the clock reaches 1000 ms after
 * DocumentComplete, not before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service BuffaService;

namespace {
using testing::Fields;
using testing::TestPage;

// A track row: the song link, then what follows it (the artist link or another cell), the play
// time and the playlist button.
std::string Track(const std::string& song, const std::string& after, const std::string& time,
                  const std::string& id) {
  // The same id goes into the song link and into the addSongToPlayList call, and every expected
  // address is Stream(id).
  return "<DIV class=\"s-track_info clearfix\"><A href=\"/song/" + id + "\">" + song + "</A> " + after +
         "</DIV><DIV class=\"s-count fr\">" + time + "</DIV><A onclick=addSongToPlayList(" + id +
         ") href=\"#\">+</A>";
}
// The expected title joins the artist and the song as "Artist - Song One", so the leading dash and
// the link markup are not part of the name.
std::string Artist(const std::string& name) { return "— <A href=\"/artist/5\">" + name + "</A>"; }
std::string Stream(const std::string& id) { return "http://stream.buffa.ru/song/" + id; }

TEST(Buffa, TrackRows) {
  TestPage page;
  struct Case {
    const char* name;
    std::string body;
    std::vector<Fields> entries;
  };
  // In the third case a row with an empty song link stops the walk, so the valid row after it is
  // never read.
  const std::vector<Case> cases = {
      {"artist and song",
       Track("Song One", Artist("Artist"), "3:45", "1001") +
           Track("Song Two", Artist("Other"), "2:05", "1002"),
       {page.Row("Artist - Song One", Stream("1001"), "3:45", "", "-", "mp3"),
        page.Row("Other - Song Two", Stream("1002"), "2:05", "", "-", "mp3")}},
      {"no artist link: the song alone",
       Track("Song Two", "<SPAN class=\"s-feat x\">(live)</SPAN>", "2:05", "1002"),
       {page.Row("Song Two", Stream("1002"), "2:05", "", "-", "mp3")}},
      {"a row without a title ends the list",
       Track("Song One", Artist("Artist"), "3:45", "1001") +
           Track("", "<SPAN class=\"s-feat x\">-</SPAN>", "1:00", "1003") +
           Track("Song Two", Artist("Other"), "2:05", "1002"),
       {page.Row("Artist - Song One", Stream("1001"), "3:45", "", "-", "mp3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this clear, the entries from an earlier case would still be in Rows() and break the
    // equality check.
    page.links.Clear();
    // Calls the first row's extract directly, so the row's recognition test never runs here.
    BuffaService.rows[0]->extract(page.analysis, c.body);
    EXPECT_EQ(page.Rows(), c.entries);
  }
}

TEST(Buffa, ReachedASecondAfterTheBuffaPageCompletes) {
  TestPage page("http://www.buffa.ru/charts");
  page.texts.body = "<DIV id=tracks>" + Track("Song One", Artist("Artist"), "3:45", "1001") + "</DIV>";
  page.analysis.DocumentComplete(true);
  // At 999 ms nothing has been read yet; the rows appear only at exactly 1000 ms.
  page.clock.RunUntil(999, page.analysis);
  EXPECT_TRUE(page.Rows().empty());
  page.clock.RunUntil(1000, page.analysis);
  EXPECT_EQ(page.Rows(),
            std::vector<Fields>{page.Row("Artist - Song One", Stream("1001"), "3:45", "", "-", "mp3")});
}

}  // namespace
}  // namespace korvane
