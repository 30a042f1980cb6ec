#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/layout_test_page.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {
void ExtractKinoLiveFile(PageAnalysis& page, std::string_view text);

namespace {
using layout_test::Fields;
using layout_test::TestPage;

const std::string kBody =
    "<DIV id=player><OBJECT><PARAM name=\"flashvars\" value=\"st=/uppod.txt&amp;file=http://media.kino.test/"
    "films/film.flv\"></OBJECT></DIV>";
const std::string kFile = "http://media.kino.test/films/film.flv";

TEST(KinoLiveFile, FileOfThePlayerNamedAfterThePageTitle) {
  struct Case {
    const char* title;
    const char* entryTitle;
  };
  // "Part » Film » Site" gives "Part" because the cut is made at the first " »"; a title without
  // that separator stays whole.
  const Case cases[] = {{"Film » Site", "Film"}, {"Film", "Film"}, {"Part » Film » Site", "Part"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TestPage page;
    page.texts.title = c.title;
    ExtractKinoLiveFile(page.analysis, kBody);
    EXPECT_EQ(page.Entries(), std::vector<Fields>{page.Entry(c.entryTitle, kFile)});
  }
}

TEST(KinoLiveFile, RecognisedOnTheKinoLiveHost) {
  TestPage page("http://" + std::string(KinoLiveWebHost) + "/film-12.html");
  page.texts.title = "Film » Kino";
  page.analysis.SetID(kBody);
  EXPECT_EQ(page.Entries(), std::vector<Fields>{page.Entry("Film", kFile)});
}

}  // namespace
}  // namespace korvane
