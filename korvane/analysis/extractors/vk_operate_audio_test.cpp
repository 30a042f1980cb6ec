/*
 * Tests the VKontakte operate audio extractor directly on row markup. Each row's entry must take
 * its address either from a quoted .mp3 argument or from the server, user and hash arguments, and
 * take performer and title from its own elements. It must carry the duration when present, an
 * empty size and kind, '-' as alternative address, and the page address. The timer test checks
 * that the page is read only once its timer has run and that a second completion adds no records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/layout_test_page.h"

namespace korvane {
void ExtractVkOperateAudio(PageAnalysis& page, std::string_view text);

namespace {

struct Page : layout_test::TestPage {
  Page() : TestPage("") {}

  // Copies every record of the page's link list, in order, for field-by-field checks.
  std::vector<MediaLink> Records() const {
    std::vector<MediaLink> out;
    for (std::size_t i = 0; i < links.PageLinks.RecordCount(); ++i) out.push_back(links.PageLinks.Record(i));
    return out;
  }
};

constexpr const char* kPage = "http://vkontakte.ru/audio.php?id=890";

// One row as the browser serialises it: play image with the call, performer, title, duration.
std::string Row(const std::string& args, const std::string& performer, const std::string& title,
                const std::string& duration = "<DIV class=duration>3:35</DIV>") {
  return "<TR><TD><IMG onclick=\"return operate(" + args +
         ");\" src=\"play.gif\"></TD>"
         "<TD class=info><B id=performer1>" +
         performer + "</B> - <SPAN id=title1>" + title + "</SPAN>" + duration + "</TD></TR>\r\n";
}

struct Expected {
  std::string title, info, address, duration;
};

struct Case {
  const char* name;
  std::string markup;
  std::vector<Expected> entries;
};

TEST(VkOperateAudio, RowsBecomeEntries) {
  const std::string rowAddress = "http://cs4567.vkontakte.ru/u890/audio/abcdef.mp3";
  const std::string direct = "http://cs12.vkontakte.ru/u5/audio/ff00.mp3";
  const std::vector<Case> cases = {
      {"server, user and hash build the media address; a linked performer gives its text",
       Row("123,4567,890,'abcdef',215", "<A href=\"/search.php?q=Artist\">Artist</A>", "Song"),
       {{"Artist", "Song", rowAddress, "3:35"}}},
      {"a quoted argument ending in .mp3 is the address itself",
       Row("'77','" + direct + "','215'", " Plain Artist ", "<A href=\"/s?q=Tune\">Tune</A>"),
       {{"Plain Artist", "Tune", direct, "3:35"}}},
      {"a row without a duration element has none",
       Row("1,2,3,'h',9", "A", "B", ""),
       {{"A", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", ""}}},
      {"each row keeps its own address when direct and built rows are mixed",
       Row("1,2,3,'h',9", "A", "B") + Row("'8','" + direct + "','1'", "C", "D"),
       {{"A", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", "3:35"}, {"C", "D", direct, "3:35"}}},
      {"a row without a performer element reads after its own next tag and keeps the next row",
       "<IMG onclick=\"return operate(1,2,3,'h',9);\">Lost<SPAN id=title1>B</SPAN>"
       "<DIV class=duration>1:00</DIV>" +
           Row("4,5,6,'k',9", "C", "D"),
       {{"Lost", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", "1:00"},
        {"C", "D", "http://cs5.vkontakte.ru/u6/audio/k.mp3", "3:35"}}},
      {"a marker at the very end still ends the loop",
       Row("1,2,3,'h',9", "A", "B") + "onclick=\"return operate",
       {{"A", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", "3:35"},
        {"", "", "http://cs.vkontakte.ru/u/audio/.mp3", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    ExtractVkOperateAudio(page.analysis, c.markup);
    auto records = page.Records();
    // Asserted so that the loop below never indexes past the expected list.
    ASSERT_EQ(records.size(), c.entries.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].Title, c.entries[i].title);
      EXPECT_EQ(records[i].Info, c.entries[i].info);
      EXPECT_EQ(records[i].Address, c.entries[i].address);
      EXPECT_EQ(records[i].Duration, c.entries[i].duration);
      // Fields the extractor passes as constants: no size, '-' as alternative address, and no
      // kind.
      EXPECT_EQ(records[i].Size, "");
      EXPECT_EQ(records[i].PageAddress, kPage);
      EXPECT_EQ(records[i].AltAddress, "-");
      EXPECT_EQ(records[i].Kind, "");
    }
  }
}

TEST(VkOperateAudio, PageIsAnalysedOnceAfterItsTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  page.texts.body = "<BODY>" + Row("123,4567,890,'abcdef',215", "Artist", "Song") +
                    Row("124,4567,890,'abc',100", "Artist", "Other") + "</BODY>";
  page.analysis.DocumentComplete(true);
  EXPECT_TRUE(page.links.PageLinks.Empty());
  // Still nothing at 1999 ms on the test clock.
  page.clock.RunUntil(1999, page.analysis);
  EXPECT_TRUE(page.links.PageLinks.Empty());
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
  EXPECT_EQ(page.links.State(), LinkListState::Filled);

  // Completing the same page again and running its timer must not add records to the two already
  // there.
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
}

}  // namespace
}  // namespace korvane
