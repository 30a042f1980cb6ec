/*
 * Tests the Vesti row: the digits after ?vid= in the player call's src become a flv address on
 * pics.vesti.ru, and an id with other characters, or no id at all, adds nothing. A second test
 * shows that completing the page alone adds nothing; the entry and the filled list state come only
 * after the service's timer fires.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service VestiService;

namespace {
using testing::Fields;
using testing::TestPage;

std::string Player(const std::string& src) {
  return "<DIV id=flashcontent><SCRIPT type=text/javascript>AC_FL_RunContent(\"codebase\", \"http://"
         "download.macromedia.com/\", \"src\", \"" +
         src + "\", \"width\", \"640\");</SCRIPT></DIV>";
}
std::string Clip(const std::string& id) { return "http://pics.vesti.ru/v/" + id + ".flv"; }

TEST(Vesti, ClipIdOfThePlayerCall) {
  TestPage page;
  page.texts.title = "Вести.Ru: Новости";
  struct Case {
    const char* name;
    std::string body;
    std::vector<Fields> entries;
  };
  const std::vector<Case> cases = {
      {"digits id",
       Player("/i/player.swf?vid=351278&autostart=1"),
       {page.Row("Вести.Ru: Новости", Clip("351278"))}},
      {"id not made of digits", Player("/i/player.swf?vid=35a278&autostart=1"), {}},
      {"no id in the call", Player("/i/player.swf?autostart=1"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.links.Clear();
    VestiService.rows[0]->extract(page.analysis, c.body);
    EXPECT_EQ(page.Rows(), c.entries);
  }
}

TEST(Vesti, ReachedTwoSecondsAfterTheVestiPageCompletes) {
  TestPage page("http://www.vesti.ru/videos?vid=351278");
  page.texts.title = "Вести";
  page.texts.body = Player("/i/player.swf?vid=351278&autostart=1");
  page.analysis.DocumentComplete(true);
  // Nothing yet, since this service reads the page from its timer rather than on completion.
  EXPECT_TRUE(page.Rows().empty());
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("Вести", Clip("351278"))});
  EXPECT_EQ(page.links.State(), LinkListState::Filled);
}

}  // namespace
}  // namespace korvane
