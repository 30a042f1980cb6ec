/*
 * Checks the video player extractor. Each case puts a player call with chosen host, uid, hd and
 * no_flv values behind the same breadcrumb, runs the extractor directly, and compares titles and
 * addresses. A last test reaches the extractor through the page's timer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/layout_test_page.h"

namespace korvane {
void ExtractVkVideo(PageAnalysis& page, std::string_view text);

namespace {

struct Page : layout_test::TestPage {
  Page() : TestPage("") {}
};

constexpr const char* kPage = "http://vkontakte.ru/video890_123";

// The breadcrumb and the player call as they stand in the page's body.
std::string VideoPage(const std::string& args) {
  // The title is the text after the second "</A> » " up to the next tag, so every entry is named
  // Морской бой; the player arguments end before ");".
  return "<BODY><DIV class=crumbs><A href=\"/id890\">Иван</A> » <A href=\"/video890\">Видео</A> "
         "» Морской бой</DIV><SCRIPT>loadFlashPlayer({\"" +
         args + "\"lang\":0}, {\"wmode\":\"opaque\"});</SCRIPT></BODY>";
}

std::string Args(const std::string& host, const std::string& uid, const std::string& hd,
                 const std::string& noFlv) {
  // The leading quote of host comes from VideoPage. Each numeric value is followed by a comma,
  // which is where the extractor cuts hd and no_flv; vtag a1b2 and vkid 77 give the assets file
  // a1b277.vk.flv.
  return "host\":\"" + host + "\",\"uid\":\"" + uid +
         "\",\"vtag\":\"a1b2\",\"vkid\":\"77\","
         "\"hd\":" +
         hd + ",\"no_flv\":" + noFlv + ",";
}

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(VkVideo, PlayerArgumentsBecomeQualityEntries) {
  const std::string t = "Морской бой";
  const std::string h = "http://media7.example/u890/video/a1b2";
  struct Case {
    const char* name;
    std::string args;
    Entries entries;
  };
  // In the 257 case the low byte is 1, so after the flv entry only level 1, 360, follows. A quoted
  // "0" is a string, which the integer reader rejects, so that case yields nothing.
  const std::vector<Case> cases = {
      {"flash video with hd 2: the flv entry, then 360 and 480",
       Args("media7.example\\/", "890", "2", "0"),
       {{t, h + ".flv"}, {t + " [360p]", h + ".360.mp4"}, {t + " [480p]", h + ".480.mp4"}}},
      {"uid 0 takes the assets address; hd 0 leaves it alone",
       Args("media7.example\\/", "0", "0", "0"),
       {{t, "http://media7.example/assets/videos/a1b277.vk.flv"}}},
      {"without flash video and hd 0 only the 240 level",
       Args("http:\\/\\/media7.example", "890", "0", "1"),
       {{t + " [240p]", h + ".240.mp4"}}},
      {"without flash video and hd 3: 240 to 720",
       Args("media7.example/", "890", "3", "1"),
       {{t + " [240p]", h + ".240.mp4"},
        {t + " [360p]", h + ".360.mp4"},
        {t + " [480p]", h + ".480.mp4"},
        {t + " [720p]", h + ".720.mp4"}}},
      {"only the low byte of hd counts",
       Args("media7.example/", "890", "257", "0"),
       {{t, h + ".flv"}, {t + " [360p]", h + ".360.mp4"}}},
      {"hd not an integer: nothing", Args("media7.example/", "890", "true", "0"), {}},
      {"no_flv not an integer: nothing", Args("media7.example/", "890", "1", "\"0\""), {}},
      {"no_flv other than 0 or 1: nothing", Args("media7.example/", "890", "1", "2"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    ExtractVkVideo(page.analysis, VideoPage(c.args));
    EXPECT_EQ(page.TitlesAndAddresses(), c.entries);
    for (std::size_t i = 0; i < page.links.PageLinks.RecordCount(); ++i) {
      MediaLink r = page.links.PageLinks.Record(i);
      // The four fields joined being empty means each of them is empty.
      EXPECT_EQ(r.Info + r.Duration + r.Size + r.Kind, "");
      EXPECT_EQ(r.PageAddress, kPage);
      EXPECT_EQ(r.AltAddress, "-");
    }
  }
}

TEST(VkVideo, LevelsAboveTheLastRepeatIts1080Entry) {
  Page page;
  // Off so the three identical 1080 entries all stay in the list for the count below.
  page.links.RemoveIdentical = false;
  page.analysis.CurrentPageAddress = kPage;
  // hd 6 with no_flv 1 makes levels 0 to 6, seven entries; levels 4, 5 and 6 all take the last
  // label, 1080.
  ExtractVkVideo(page.analysis, VideoPage(Args("media7.example/", "890", "6", "1")));
  auto entries = page.TitlesAndAddresses();
  ASSERT_EQ(entries.size(), 7u);
  const std::pair<std::string, std::string> top{"Морской бой [1080p]",
                                                "http://media7.example/u890/video/a1b2.1080.mp4"};
  EXPECT_EQ(entries[4], top);
  EXPECT_EQ(entries[5], top);
  EXPECT_EQ(entries[6], top);
}

TEST(VkVideo, ReachedThroughTheVkontakteTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  // hd 1 with no_flv 1 gives the 240 and 360 entries, hence the count of 2.
  page.texts.body = VideoPage(Args("media7.example/", "890", "1", "1"));
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
}

}  // namespace
}  // namespace korvane
