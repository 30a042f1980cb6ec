/*
 * Checks the Ntv extractor in two ways: by calling its walk directly on given page texts, and by
 * completing a page so that DocumentComplete finds the extractor on its own. Each case builds a
 * fresh TestPage, so no entries carry over between cases.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service NtvService;

namespace {

using testing::Entry;
using testing::TestPage;

TEST(Ntv, PlayerFileGivesOneEntry) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"file value",
       R"(<SCRIPT>var cfg = { "file" : "http://media.ntv.ru/vod/news/2010/0101.flv", "w" : 640 };</SCRIPT>)",
       {{"Сегодня", "", "http://media.ntv.ru/vod/news/2010/0101.flv"}}},
      {"another spacing does not match", R"({"file":"http://media.ntv.ru/a.flv"})", {}},
  };
  // The second case shows that the marker depends on the spacing around the colon: the unspaced
  // "file":" form gives no entry.
  for (const auto& c : cases) {
    TestPage p("http://www.ntv.ru/novosti/1/");
    p.texts.title = "Сегодня";
    p.texts.body = c.body;
    NtvService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

TEST(Ntv, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://www.ntv.ru/novosti/1/");
  // This uses the spaced form that the first case needs; no title is set.
  p.texts.body = R"("file" : "http://m.example/a.flv")";
  p.analysis.DocumentComplete(true);
  ASSERT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
