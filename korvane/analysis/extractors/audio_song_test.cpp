/*
 * Tests the audioSong extractor, directly and through SetID. Song writes the title and url
 * attributes and appends whatever time cell it is given. Time writes the exact cell the extractor
 * reads, and List wraps the rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service AudioSongListService;

namespace {
using testing::Fields;
using testing::TestPage;

std::string Song(const std::string& title, const std::string& url, const std::string& timeCell) {
  return "<DIV class=audioSong title=\"" + title + "\" url=\"" + url +
         "\"><A class=play href=\"#\">&gt;</A></DIV>" + timeCell;
}
std::string Time(const std::string& t) { return "<DIV class=audioTime>" + t + "</DIV>"; }
std::string List(const std::string& rows) { return "<DIV class=audioList>" + rows + "</DIV>"; }

const std::string a = "http://cs1.audio.test/a.mp3";
const std::string b = "http://cs1.audio.test/b.mp3";

TEST(AudioSongRows, RowsWithTheirTimes) {
  // One page serves every case. Clearing the links before each case keeps an earlier case's
  // entries out of the comparison.
  TestPage page;
  struct Case {
    const char* name;
    std::string body;
    std::vector<Fields> entries;
  };
  // Non-mp3 rows add nothing. A time cell with an extra attribute does not match the extractor's
  // exact cell, so the row keeps no duration. With no audioTime cell at all, the loop never
  // starts.
  const std::vector<Case> cases = {
      {"two rows",
       List(Song("Artist - One", a, Time("3:45")) + Song("Artist - Two", b, Time("4:10"))),
       {page.Row("Artist - One", a, "3:45"), page.Row("Artist - Two", b, "4:10")}},
      {"a row whose address is not an mp3 is passed over",
       List(Song("Talk", "http://cs1.audio.test/t.wma", Time("1:00")) + Song("Two", b, Time("4:10"))),
       {page.Row("Two", b, "4:10")}},
      {"a last row that is not an mp3 ends the list; the rows before it stay",
       List(Song("One", a, Time("3:45")) + Song("Talk", "http://cs1.audio.test/t.wma", Time("1:00"))),
       {page.Row("One", a, "3:45")}},
      {"a time cell written otherwise: the row is kept without its time and the list ends",
       List(Song("One", a, Time("3:45")) + Song("Two", b, "<DIV class=audioTime id=t2>4:10</DIV>")),
       {page.Row("One", a, "3:45"), page.Row("Two", b)}},
      {"no time cell at all: nothing", List("<DIV class=audioSong title=\"x\" url=\"" + a + "\"></DIV>"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.links.Clear();
    // Calling extract directly skips recognition, so bodies the recogniser would refuse, such as
    // one without a time cell, are still scanned.
    AudioSongListService.rows[0]->extract(page.analysis, c.body);
    EXPECT_EQ(page.Rows(), c.entries);
  }
}

TEST(AudioSongRows, RecognisedByTheirMarkers) {
  TestPage page;
  // Through SetID, the recogniser needs both an audioSong DIV and the exact time cell; this list
  // has both.
  page.analysis.SetID(List(Song("One", a, Time("3:45"))));
  EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("One", a, "3:45")});
}

}  // namespace
}  // namespace korvane
