/*
 * Tests the audioContainerTrack extractor, both directly through the service's first row and
 * through SetID's recognition. Track builds each row with its play time in milliseconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service AudioContainerListService;

namespace {
using testing::Fields;
using testing::TestPage;

// Builds one row the way the extractor scans it: the title as the link text, then an OBJECT whose
// flashvars hold file=... and time=..., ended by &amp;.
std::string Track(const std::string& title, const std::string& file, const std::string& time) {
  return "<DIV class=audioContainerTrack><A href=\"/song?id=1\">" + title +
         "</A><OBJECT type=application/x-shockwave-flash data=\"/player.swf\"><PARAM name=\"flashvars\" "
         "value=\"uid=7;file=" +
         file + ";time=" + time + "&amp;autoplay=0\"></OBJECT></DIV>";
}

TEST(AudioContainerRows, PlayTimeInMillisecondsBecomesMinutesAndSeconds) {
  struct Case {
    const char* time;
    const char* duration;
  };
  // The last three digits are dropped and the rest is split into minutes and seconds. For example,
  // 215000 becomes 215, which is 3:35, and 5000 becomes 0:05, where seconds under ten get a
  // leading zero.
  const Case cases[] = {{"215000", "3:35"}, {"65000", "1:05"}, {"600000", "10:00"}, {"5000", "0:05"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    TestPage page;
    AudioContainerListService.rows[0]->extract(page.analysis,
                                               Track("Song", "http://files.test/s1.mp3", c.time));
    EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("Song", "http://files.test/s1.mp3", c.duration)});
  }
}

TEST(AudioContainerRows, ATimeThatIsNotAnIntegerEndsTheListKeepingEarlierRows) {
  // Each bad value fails on the second row. "12x000" leaves "12x". "12" and "" leave an empty
  // string. "99999999999000" leaves a number past the 32-bit range.
  for (const char* bad : {"12x000", "12", "", "99999999999000"}) {
    SCOPED_TRACE(bad);
    TestPage page;
    AudioContainerListService.rows[0]->extract(page.analysis,
                                               Track("One", "http://files.test/1.mp3", "215000") +
                                                   Track("Two", "http://files.test/2.mp3", bad) +
                                                   Track("Three", "http://files.test/3.mp3", "65000"));
    EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("One", "http://files.test/1.mp3", "3:35")});
  }
}

TEST(AudioContainerRows, RecognisedByTheirMarkers) {
  TestPage page;
  // The row sits inside another DIV, so SetID has to find it by its DIV class and OBJECT markers.
  page.analysis.SetID("<DIV id=audios>" + Track("One", "http://files.test/1.mp3", "215000") + "</DIV>");
  EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("One", "http://files.test/1.mp3", "3:35")});
}

}  // namespace
}  // namespace korvane
