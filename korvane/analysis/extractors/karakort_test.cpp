/*
 * Tests the Karakort walk on cells built by Cell. The cases show that a cell is read only while
 * another cell marker follows it, that a cell without a link gets the bare host address, and that
 * the list is refreshed in every case. The second test runs the walk through DocumentComplete.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service KarakortService;

namespace {

using testing::Entry;
using testing::TestPage;

std::string Cell(const std::string& performer, const std::string& song, const std::string& time,
                 const std::string& link) {
  // Each label ends with </b>, which the walk uses to find the values. The spaces around the time
  // are removed by Trimmed.
  return "<td width=\"561\"><b>Исполнитель:</b><font size=\"2\">" + performer + "</font><br><b>Песня:</b>" +
         song + "<br><b>Время:</b> " + time + " <br>" + link + "</td>\n";
}

TEST(Karakort, OneEntryPerTrackCell) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<Entry> entries;
  };
  // In "last cell without a closing cell", after reading A the walk moves past B's marker. With no
  // marker left, the loop stops and B is never read.
  const std::vector<Case> cases = {
      // The walk reads a cell and then moves to the next cell marker: a cell is read while
      // another marker (the next cell or the page's closing cell) follows it.
      {"two cells and the closing cell",
       "<table><tr>" + Cell("Ария", "Штиль", "5:12", "<a href=\"files/shtil.mp3\">скачать</a>") +
           Cell("Кино", "Звезда", "3:40", "<a href=\"files/zvezda.mp3\">скачать</a>") +
           "<td width=\"561\">&nbsp;</td></tr></table>",
       {{"Ария - Штиль", "", "http://www.karakort.ru/files/shtil.mp3", "5:12"},
        {"Кино - Звезда", "", "http://www.karakort.ru/files/zvezda.mp3", "3:40"}}},
      {"last cell without a closing cell",
       Cell("A", "a", "1:00", "<a href=\"a.mp3\">") + Cell("B", "b", "2:00", "<a href=\"b.mp3\">"),
       {{"A - a", "", "http://www.karakort.ru/a.mp3", "1:00"}}},
      {"cell without a link", Cell("A", "B", "1:00", ""), {{"A - B", "", "http://www.karakort.ru/", "1:00"}}},
      {"no cells", "<table></table>", {}},
  };
  for (const auto& c : cases) {
    TestPage p("http://www.karakort.ru/music/1.html");
    p.texts.source = c.source;
    KarakortService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    // This is checked even with no cells, because the walk refreshes the list without any
    // condition.
    EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << c.name;
  }
}

TEST(Karakort, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://www.karakort.ru/music/1.html");
  // On the first pass the walk starts from the whole source, so this single cell's own marker lets
  // it be read.
  p.texts.source = Cell("A", "B", "1:00", "<a href=\"f.mp3\">");
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
