/*
 * Tests the Twitvid row on player markup: the form-encoded file variable is decoded, with '+'
 * becoming a space as kClip shows, and is added under the page title with an unknown size and one
 * cache line. A file variable that no '&amp;' follows, or no file variable at all, adds nothing. A
 * second test completes the same page twice and expects neither a second row nor a second seed
 * line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service TwitvidService;

namespace {
using testing::Fields;
using testing::TestPage;

std::string Player(const std::string& value) {
  return "<OBJECT id=twitvidplayer><PARAM name=\"flashvars\" value=\"" + value + "\"></OBJECT>";
}
const std::string kClip = "http://video.twitvid.test/a1/clip 1.mp4";

TEST(Twitvid, EncodedFileOfThePlayer) {
  TestPage page;
  page.texts.title = "Twitvid - My clip";
  struct Case {
    const char* name;
    std::string body;
    std::vector<Fields> entries;
  };
  const std::vector<Case> cases = {
      {"form-encoded file",
       Player("file=http%3A%2F%2Fvideo.twitvid.test%2Fa1%2Fclip+1.mp4&amp;autostart=true"),
       {page.Row("Twitvid - My clip", kClip, "", std::string(UnknownSize))}},
      {"a file variable that nothing follows is not taken",
       Player("file=http%3A%2F%2Fvideo.twitvid.test%2Fx.mp4"),
       {}},
      {"no file variable", Player("autostart=true&amp;v=1"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One page serves every case, so its entries and cache are emptied first.
    page.links.Clear();
    page.cache.Clear();
    TwitvidService.rows[0]->extract(page.analysis, c.body);
    EXPECT_EQ(page.Rows(), c.entries);
    EXPECT_EQ(page.CacheLines().size(), c.entries.size());
  }
}

TEST(Twitvid, SamePageTwiceLeavesOneSeedLine) {
  // The address contains twitvid, which the row's recognition needs on a real completion.
  TestPage page("http://twitvid.com/A1B2C");
  page.texts.title = "Twitvid";
  page.texts.body = Player("file=http%3A%2F%2Fvideo.twitvid.test%2Fa1%2Fclip+1.mp4&amp;autostart=true");
  page.analysis.DocumentComplete(true);  // isComplete analyses a Twitvid page at once
  EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("Twitvid", kClip, "", std::string(UnknownSize))});
  page.analysis.LastPageText.clear();  // as "Обновить" does
  page.analysis.DocumentComplete(true);
  EXPECT_EQ(page.Rows().size(), 1u);
  EXPECT_EQ(page.CacheLines(), std::vector<std::string>{TestPage::SeedLine(kClip)});
}

}  // namespace
}  // namespace korvane
