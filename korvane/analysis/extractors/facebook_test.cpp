#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service FacebookService;

namespace {

using testing::Entry;
using testing::TestPage;

constexpr const char* kVideo = "http://www.facebook.com/video/video.php?v=1001";
constexpr const char* kUnknown = "99000000000";

TEST(Facebook, QualitiesInPageOrder) {
  struct Case {
    const char* name;
    std::string source;
    std::string title;
    std::vector<Entry> entries;
  };
  // For the title "Facebook | Видео: Alice - Concert", the text after ":" is " Alice - Concert"
  // and the text after " - " is "Concert". "Party" has neither separator and is kept whole. An
  // empty title ends the walk with no entries.
  const std::vector<Case> cases = {
      {"three keys",
       R"(swf.addVariable("highqual_src", "http:\u00252F\u00252Fvideo.example\u00252Fhq.mp4");)"
       R"(swf.addVariable("lowqual_src", "http:\u00252F\u00252Fvideo.example\u00252Flq.mp4");)"
       R"(swf.addVariable("video_src", "http:\u00252F\u00252Fvideo.example\u00252Fsd.mp4");)",
       "Facebook | Видео: Alice - Concert",
       {{"Concert [HQ]", "", "http://video.example/hq.mp4", "", kUnknown, ""},
        {"Concert [SQ]", "", "http://video.example/lq.mp4", "", kUnknown, ""},
        {"Concert", "", "http://video.example/sd.mp4", "", kUnknown, ""}}},
      {"plain only",
       R"(["video_src", "http://video.example/sd.mp4"])",
       "Party",
       {{"Party", "", "http://video.example/sd.mp4", "", kUnknown, ""}}},
      {"no title", R"(["video_src", "http://video.example/sd.mp4"])", "", {}},
      {"no key", "<html></html>", "Party", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kVideo);
    p.analysis.FacebookVideoStart = true;
    p.texts.source = c.source;
    p.texts.title = c.title;
    FacebookService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    EXPECT_EQ(p.Seeds().size(), c.entries.size()) << c.name;
    // The flag is cleared even when no entry was added.
    EXPECT_FALSE(p.analysis.FacebookVideoStart) << c.name;
  }
}

TEST(Facebook, RunsOnceAndOnlyInAVideoWindow) {
  TestPage p(kVideo);
  p.texts.title = "Party";
  p.texts.source = R"(["video_src", "http://video.example/sd.mp4"])";
  p.analysis.DocumentComplete(true);
  // RunUntilIdle lets the timer fire, and the timer runs the walk.
  p.clock.RunUntilIdle(p.analysis);
  EXPECT_TRUE(p.Entries().empty()) << "window not started for a video";

  p.analysis.FacebookVideoStart = true;
  p.analysis.DocumentComplete(true);
  p.clock.RunUntilIdle(p.analysis);
  EXPECT_EQ(p.Entries().size(), 1u);
  EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << "FBookTmr refreshes";

  p.links.PageLinks.Clear();
  p.analysis.DocumentComplete(true);
  p.clock.RunUntilIdle(p.analysis);
  // The first run cleared the flag, so this completion adds nothing to the cleared links.
  EXPECT_TRUE(p.Entries().empty()) << "only once";
}

}  // namespace
}  // namespace korvane
