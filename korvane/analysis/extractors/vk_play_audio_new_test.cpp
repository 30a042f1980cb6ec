/*
 * Checks the playAudioNew extractor on markup built the way the browser serialises an audio list.
 * The first test calls the extractor directly with each case's markup and compares every record in
 * the page's link list. The second puts one row in the page body and lets the page's timer reach
 * the extractor after the document completes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/layout_test_page.h"

namespace korvane {
// Declared here so the test can call the extractor directly rather than through a service.
void ExtractVkPlayAudioNew(PageAnalysis& page, std::string_view text);

namespace {

struct Page : layout_test::TestPage {
  Page() : TestPage("") {}
};

// Set as the page's current address before extraction; every record is expected to carry it as
// PageAddress.
constexpr const char* kPage = "http://vkontakte.ru/audio?id=5";

// One row as the browser serialises it: the play link, the hidden file field, the duration,
// the performer link, " - " and the title element.
std::string Row(const std::string& field, const std::string& performer, const std::string& song) {
  // The extractor relies on this shape: the first "> after the marker closes the play link,
  // "fl_r"> opens the duration, the first <A after that is the performer link, and "- <" opens the
  // title element.
  return "<DIV class=audio_row><A onclick=\"playAudioNew('5_1')\"><IMG src=\"play.gif\"></A>" + field +
         "<DIV class=\"duration fl_r\">3:35</DIV><DIV class=title_wrap><B>" + performer +
         "</B> - <SPAN class=title>" + song + "</SPAN></DIV></DIV>\r\n";
}

// The extractor keeps only the text up to the comma, so 215 never reaches the record; the duration
// comes from the duration element instead.
std::string Field(const std::string& file) { return "<INPUT type=hidden value=http://" + file + ",215>"; }

struct Expected {
  std::string title, info, address;
};

TEST(VkPlayAudioNew, RowsBecomeMp3Entries) {
  const std::string a = "cs1.vkontakte.ru/u5/audio/aa.mp3";
  const std::string b = "cs2.vkontakte.ru/u5/audio/bb.mp3";
  struct Case {
    const char* name;
    std::string markup;
    std::vector<Expected> entries;
  };
  const std::vector<Case> cases = {
      {"performer from its link, song stripped of its tags, file given its scheme back",
       Row(Field(a), "<A href=\"/search?q=Artist\">Art<I>ist</I></A>", "Song <B>live</B> ") +
           Row(Field(b), "<A href=\"/search?q=Other\">Other</A>", "Tune"),
       {{"Artist", "Song live", "http://" + a}, {"Other", "Tune", "http://" + b}}},
      {"a first row without a file field ends the list, later rows are not read",
       Row("", "<A href=\"/s\">X</A>", "Y") + Row(Field(a), "<A href=\"/s\">Z</A>", "W"),
       {}},
      {"a later row without a file field ends the list, earlier entries stay",
       Row(Field(a), "<A href=\"/s\">X</A>", "Y") + Row("", "<A href=\"/s\">Z</A>", "W") +
           Row(Field(b), "<A href=\"/s\">U</A>", "V"),
       {{"X", "Y", "http://" + a}}},
      {"a marker at the very end ends the loop",
       Row(Field(a), "<A href=\"/s\">X</A>", "Y") + "onclick=\"playAudioNew",
       {{"X", "Y", "http://" + a}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    ExtractVkPlayAudioNew(page.analysis, c.markup);
    // ASSERT rather than EXPECT, so the loop below never indexes past the records.
    ASSERT_EQ(page.links.PageLinks.RecordCount(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      MediaLink r = page.links.PageLinks.Record(i);
      EXPECT_EQ(r.Title, c.entries[i].title);
      EXPECT_EQ(r.Info, c.entries[i].info);
      EXPECT_EQ(r.Address, c.entries[i].address);
      EXPECT_EQ(r.Duration, "3:35");
      EXPECT_EQ(r.Size, "");
      EXPECT_EQ(r.PageAddress, kPage);
      EXPECT_EQ(r.AltAddress, "-");
      EXPECT_EQ(r.Kind, "mp3");
    }
  }
}

TEST(VkPlayAudioNew, ReachedThroughTheVkontakteTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  page.texts.body =
      "<BODY>" + Row(Field("cs1.vkontakte.ru/u5/audio/aa.mp3"), "<A href=\"/s\">X</A>", "Y") + "</BODY>";
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  ASSERT_EQ(page.links.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(page.links.PageLinks.Record(0).Kind, "mp3");
}

}  // namespace
}  // namespace korvane
