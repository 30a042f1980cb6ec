/*
 * Tests the Mail.Ru player row. Its entries are appended after whatever the page already listed
 * and are titled "artist - song". The row is reached by the service timer two seconds after the
 * page completes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service MailService;

namespace {
using testing::Fields;
using testing::TestPage;

std::string Settings(const std::string& fields) {
  return "<DIV id=musicPlayer></DIV><SCRIPT type=text/javascript>mailru.player.init({ " + fields +
         " autoplay: 1 });</SCRIPT>";
}
const std::string kFile = "http://content.music.mail.test/1/song.mp3";

TEST(MailRuPlayer, PlayerSettingsAddToWhatThePageListed) {
  TestPage page("http://my.mail.ru/music/songs/1");
  struct Case {
    const char* name;
    std::string body;
    std::vector<Fields> added;
  };
  // Without an artist, the joined title still starts with " - "; an empty file value adds nothing.
  const std::vector<Case> cases = {
      {"file, artist and song",
       Settings("file: \"" + kFile + "\", artist: \"Группа\", stitle: \"Песня\","),
       {page.Row("Группа - Песня", kFile)}},
      {"no artist", Settings("file: \"" + kFile + "\", stitle: \"Песня\","), {page.Row(" - Песня", kFile)}},
      {"empty file", Settings("file: \"\", artist: \"Группа\","), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page is reused across cases, so the list is cleared and one earlier entry is added
    // again, which shows that the row appends rather than replaces.
    page.links.Clear();
    page.analysis.Add("Listed before", "", "http://content.music.mail.test/0/first.mp3");
    std::vector<Fields> expected{page.Row("Listed before", "http://content.music.mail.test/0/first.mp3")};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    MailService.rows[0]->extract(page.analysis, c.body);
    EXPECT_EQ(page.Rows(), expected);
  }
}

TEST(MailRuPlayer, ReachedTwoSecondsAfterAMailPageCompletes) {
  TestPage page("http://my.mail.ru/music/songs/1");
  page.texts.body = Settings("file: \"" + kFile + "\", artist: \"Группа\", stitle: \"Песня\",");
  page.analysis.DocumentComplete(true);
  // 1999 ms is one short of the Mail timer's 2000 ms interval, so nothing has run yet.
  page.clock.RunUntil(1999, page.analysis);
  EXPECT_TRUE(page.Rows().empty());
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("Группа - Песня", kFile)});
  EXPECT_EQ(page.links.State(), LinkListState::Filled);
}

}  // namespace
}  // namespace korvane
