/*
 * Checks the Ochevidets extractor. The address after the ,{"url":" marker in the body becomes one
 * entry titled with the page title, and the link list is only touched when an entry is made. The
 * second test goes through DocumentComplete and also checks that the filled list was taken up.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service OchevidetsService;

namespace {

using testing::Entry;
using testing::TestPage;

TEST(Ochevidets, PlayerSettingsGiveOneEntry) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"url in settings",
       R"(<SCRIPT>player.setup({"playlist":[{"image":"/p.jpg"},{"url":"http://media.ochevidets.ru/v/77.flv","autoPlay":true}]});</SCRIPT>)",
       {{"Пожар на Тверской", "", "http://media.ochevidets.ru/v/77.flv"}}},
      {"no settings", "<DIV class=video>Видео удалено</DIV>", {}},
      {"empty url", R"(,{"url":"" })", {}},
  };
  for (const auto& c : cases) {
    TestPage p("http://www.ochevidets.ru/video/77");
    p.texts.title = "Пожар на Тверской";
    p.texts.body = c.body;
    OchevidetsService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    // The list stays Untouched when the extractor returns early on an empty address, since
    // MarkAndRefresh is only reached after Add. The "no settings" and "empty url" cases take that
    // path.
    EXPECT_EQ(p.links.State(), c.entries.empty() ? LinkListState::Untouched : LinkListState::Filled)
        << c.name;
  }
}

TEST(Ochevidets, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://www.ochevidets.ru/video/77");
  p.texts.title = "T";
  p.texts.body = R"(x,{"url":"http://m.example/77.flv"})";
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"T", "", "http://m.example/77.flv"}}));
  // These tests check that the list was shown after the entry was added by seeing the snapshot
  // equal to the store's current digest.
  EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest());
}

}  // namespace
}  // namespace korvane
