/*
 * Drives HandleSniffedMedia through the simulated clock. Report fills PageAnalysis::Sniffed,
 * starts the MVTmr timer that the handler stops, and runs the clock until idle. The tests cover
 * the size and kind floors, the numbering of repeated titles, dropping entries left from another
 * page, and one address reported twice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korvane/analysis/extractors/test_page.h"

namespace korvane {

namespace {

using testing::Entry;
using testing::TestPage;

// This is the stored size expected when the reported size is not all digits, where the handler
// substitutes UnknownSize.
constexpr const char* kUnknown = "99000000000";

void Report(TestPage& p, std::string address, std::string size, std::string kind) {
  p.analysis.Sniffed = {std::move(address), std::move(size), std::move(kind)};
  // A one-unit interval lets RunUntilIdle fire the timer at once.
  p.clock.Start("MVTmr", 1);
  p.clock.RunUntilIdle(p.analysis);
}

// For example, 99899 is below the 99900 floor, while "bin" needs at least 999000 and a known size.
// An empty size is checked as UnknownSize and then cleared, so it is stored empty and not seeded.
// A size of 300 nines saturates in SizeValue, passes, and is stored as given.
TEST(SniffedMedia, SizeAndKindDecideWhatIsListed) {
  struct Case {
    const char* name;
    std::string size, kind;
    bool listed;
    std::string storedSize;  // also the seeded size; none when empty
  };
  const std::vector<Case> cases = {
      {"small mp3", "50000", "mp3", false, ""},
      {"just below the floor", "99899", "mp3", false, ""},
      {"at the floor", "99900", "mp3", true, "99900"},
      {"no length, flv", "", "flv", true, ""},
      {"not a number", "12ab", "mp4", true, kUnknown},
      {"small bin", "500000", "bin", false, ""},
      {"bin just below", "998999", "bin", false, ""},
      {"bin at its floor", "999000", "bin", true, "999000"},
      {"large bin", "1200000", "bin", true, "1200000"},
      {"bin without length", "", "bin", false, ""},
      {"bin with a bad length", "x", "bin", false, ""},
      {"beyond 64 bits", std::string(300, '9'), "mp4", true, std::string(300, '9')},
  };
  for (const auto& c : cases) {
    TestPage p("http://example.com/page");
    p.texts.title = "Page";
    Report(p, "http://cdn.example.com/m/1." + c.kind, c.size, c.kind);
    // The state is Filled even for unlisted reports, because MarkChanged runs before any early
    // return.
    EXPECT_EQ(p.links.State(), LinkListState::Filled) << c.name;
    if (!c.listed) {
      EXPECT_TRUE(p.Entries().empty()) << c.name;
      EXPECT_TRUE(p.Seeds().empty()) << c.name;
      continue;
    }
    EXPECT_EQ(
        p.Entries(),
        (std::vector<Entry>{{"Page", "", "http://cdn.example.com/m/1." + c.kind, "", c.storedSize, c.kind}}))
        << c.name;
    if (c.storedSize.empty()) {
      EXPECT_TRUE(p.Seeds().empty()) << c.name;
    } else {
      // Each seed line reads address|-|size|kind, with "-" as the final address passed to Seed.
      EXPECT_EQ(p.Seeds(), (std::vector<std::string>{"http://cdn.example.com/m/1." + c.kind + "|-|" +
                                                     c.storedSize + "|" + c.kind}))
          << c.name;
    }
    // This snapshot check shows that RefreshList displayed the new entry.
    EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << c.name << ": shown";
  }
}

// Both reports take the same title from the page markup. The second one gets "(2)" and is placed
// first, because each report goes to the top of the list.
TEST(SniffedMedia, ReportsOnOneVideoPageAreNumberedNewestFirst) {
  TestPage p("http://vkontakte.ru/video123_456");
  p.texts.title = "Видео ВКонтакте";
  p.texts.body =
      "<DIV id=video_background123_456 class=bg></DIV>"
      "<DIV class=row onclick=\"return showVideo('123_456', '', {}, event)\"><A href=\"/video123_456\">"
      "<B>Котик</B> играет</A></DIV>";
  Report(p, "http://cs1.vkontakte.ru/u1/video/a.flv", "2000000", "flv");
  Report(p, "http://cs1.vkontakte.ru/u1/video/a.360.mp4", "3000000", "mp4");
  const auto entries = p.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].title, "Котик играет (2)");
  EXPECT_EQ(entries[0].address, "http://cs1.vkontakte.ru/u1/video/a.360.mp4");
  EXPECT_EQ(entries[1].title, "Котик играет");
}

TEST(SniffedMedia, EntriesOfAnotherPageGoUnlessTheyAreVimeos) {
  struct Case {
    const char* name;
    std::string oldPage;
    std::size_t entries;
  };
  const std::vector<Case> cases = {
      {"vimeo entries stay", "http://vimeo.com/1234", 2},
      {"other entries go", "http://rutube.ru/tracks/1.html", 1},
      {"same page stays", "http://example.com/now", 2},
  };
  for (const auto& c : cases) {
    TestPage p(c.oldPage);
    // This entry is added while the page address is still oldPage, so it belongs to that page.
    p.analysis.Add("Old", {}, "http://old.example/v.mp4");
    p.analysis.CurrentPageAddress = "http://example.com/now";
    Report(p, "http://cdn.example.com/a.mp4", "", "mp4");
    // Two records mean the old entry was kept, and one means it was dropped; either way the new
    // report is at index 0.
    ASSERT_EQ(p.links.PageLinks.RecordCount(), c.entries) << c.name;
    EXPECT_EQ(p.links.PageLinks.Field(0, LinkField::Address), "http://cdn.example.com/a.mp4") << c.name;
  }
}

// A second report of a known address neither adds a row nor seeds the cache again.
TEST(SniffedMedia, KnownAddressIsNotListedTwice) {
  TestPage p("http://example.com/page");
  Report(p, "http://cdn.example.com/a.mp4", "200000", "mp4");
  Report(p, "http://cdn.example.com/a.mp4", "200000", "mp4");
  EXPECT_EQ(p.Entries().size(), 1u);
  EXPECT_EQ(p.Seeds().size(), 1u);
}

}  // namespace
}  // namespace korvane
