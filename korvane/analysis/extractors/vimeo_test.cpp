/*
 * Tests the Vimeo row on player scripts: each quality named in the h264 files list gives one
 * play_redirect entry, titled with the clip title and quality label, with unknown size and the
 * page as alternative address. Entries follow the extractor's fixed sd, hd, mobile order, not the
 * list's order. A clip id that is not all digits stops the scan, keeping the entries of earlier
 * players. A second test analyses the page twice and expects no duplicate rows or seed lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service VimeoService;

namespace {
using testing::Fields;
using testing::TestPage;

// Builds a player element and its script config with a fixed timestamp and signature, which
// Redirect repeats in the expected address.
std::string Player(const std::string& clip, const std::string& files) {
  return "<DIV class=player id=player_" + clip + "_1></DIV><SCRIPT>var p = document.getElementById('player_" +
         clip +
         "_1'); p.config = "
         "{\"request\":{\"timestamp\":1290000000,\"signature\":\"5ab3c\",\"files\":{\"h264\":[" +
         files + "]}},\"video\":{\"title\":\"My clip\"}};</SCRIPT>";
}
std::string Redirect(const std::string& clip, const std::string& quality) {
  return "http://player.vimeo.com/play_redirect?clip_id=" + clip +
         "&sig=5ab3c&time=1290000000&quality=" + quality + "&codecs=H264,VP8,VP6";
}

TEST(Vimeo, OneEntryPerOfferedQuality) {
  TestPage page("http://vimeo.com/4567890");
  // u is the size text of UnknownSize; here is the page address that every entry keeps as its
  // alternative.
  const std::string u(UnknownSize), here = page.analysis.CurrentPageAddress;
  struct Case {
    const char* name;
    std::string body;
    std::vector<Fields> entries;
  };
  const std::vector<Case> cases = {
      {"hd and sd: SD first",
       Player("4567890", "\"hd\",\"sd\""),
       {page.Row("My clip [SD]", Redirect("4567890", "sd"), "", u, here),
        page.Row("My clip [HD]", Redirect("4567890", "hd"), "", u, here)}},
      {"all three",
       Player("4567890", "\"mobile\",\"hd\",\"sd\""),
       {page.Row("My clip [SD]", Redirect("4567890", "sd"), "", u, here),
        page.Row("My clip [HD]", Redirect("4567890", "hd"), "", u, here),
        page.Row("My clip [Mobile]", Redirect("4567890", "mobile"), "", u, here)}},
      {"a clip id that is not a number ends the list; players before it stay",
       Player("4567890", "\"mobile\"") + Player("abc", "\"sd\""),
       {page.Row("My clip [Mobile]", Redirect("4567890", "mobile"), "", u, here)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.links.Clear();
    VimeoService.rows[0]->extract(page.analysis, c.body);
    EXPECT_EQ(page.Rows(), c.entries);
  }
}

TEST(Vimeo, SamePageTwiceLeavesOneSeedLinePerAddress) {
  TestPage page("http://vimeo.com/4567890");
  page.texts.body = Player("4567890", "\"hd\",\"sd\"");
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  // A second pass over the same page, through Refresh and the timer.
  page.analysis.Refresh();
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.Rows().size(), 2u);
  EXPECT_EQ(page.CacheLines(), (std::vector<std::string>{TestPage::SeedLine(Redirect("4567890", "hd")),
                                                         TestPage::SeedLine(Redirect("4567890", "sd"))}));
}

}  // namespace
}  // namespace korvane
