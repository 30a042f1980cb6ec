/*
 * Checks the Realmusic extractor, which reads DocumentSource rather than the body. Each song link
 * yields a files-host mp3 address that repeats its id, for example 1001 gives
 * /files/1001/1001.mp3, and the entry is titled with the link text stripped of tags.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service RealmusicService;

namespace {

using testing::Entry;
using testing::TestPage;

TEST(Realmusic, OneEntryPerSongLink) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"two songs",
       "<li><span>- <a href=\"/songs/1001/\" class=\"s\"><b>Дождь</b></a></span></li>"
       "<li><span>- <a href=\"/songs/1002/\">Снег</a></span></li>",
       {{"Дождь", "", "http://files.realmusic.ru/files/1001/1001.mp3"},
        {"Снег", "", "http://files.realmusic.ru/files/1002/1002.mp3"}}},
      // A link elsewhere than to a song gives an entry without a song id and ends the walk.
      {"link that is not a song",
       "<span>- <a href=\"/bands/5/\">Band</a></span>",
       {{"", "", "http://files.realmusic.ru/files//.mp3"}}},
      {"no songs", "<ul></ul>", {}},
  };
  for (const auto& c : cases) {
    TestPage p("http://realmusic.ru/band/5/");
    // The extractor reads the source text, so filling the body here would give no entries.
    p.texts.source = c.source;
    RealmusicService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

TEST(Realmusic, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://realmusic.ru/band/5/");
  // No title is needed, because the entry name comes from the link text.
  p.texts.source = "<span>- <a href=\"/songs/7/\">x</a>";
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
