/*
 * Runs VPleer's walk on page bodies built from synthetic track rows and compares the entries it
 * adds. A table of cases covers a full list, a row without a performer that ends the list, a
 * duration the entry does not keep, and an empty list. A second test reaches the same walk by
 * completing the page instead of calling it.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service VPleerService;

namespace {

using testing::Entry;
using testing::TestPage;

// One track row as the browser serialises it.
std::string Row(int n, const std::string& artist, const std::string& song, const std::string& time) {
  const std::string id = std::to_string(n);
  return "<LI id=audio" + id + " class=track><A onclick=\"play('/download/" + id +
         ".mp3')\" href=\"/listen?x=1&amp;a=" + artist + "&amp;s=" + song +
         "\">&#9654;</A><SPAN class=time>" + time + "</SPAN></LI>";
}

TEST(VPleer, OneEntryPerTrackRow) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Entry> entries;
  };
  // The third row of the second case has no ";a=", so its artist is empty and the walk stops
  // there. "n/a" reaches Add and must come out as an empty duration.
  const std::vector<Case> cases = {
      {"two rows",
       "<UL>" + Row(1, "Ария", "Беспечный ангел", "4:05") + Row(2, "Kino", "Gruppa krovi", "4:47") + "</UL>",
       {{"Ария", "Беспечный ангел", "http://vpleer.ru/download/1.mp3", "4:05"},
        {"Kino", "Gruppa krovi", "http://vpleer.ru/download/2.mp3", "4:47"}}},
      // A row without a performer ends the list; the rows before it are kept and shown.
      {"third row without performer",
       Row(1, "A", "a", "1:00") + Row(2, "B", "b", "2:00") +
           "<LI id=audio3><A onclick=\"play('/download/3.mp3')\" href=\"/listen?x=1\">x</A></LI>",
       {{"A", "a", "http://vpleer.ru/download/1.mp3", "1:00"},
        {"B", "b", "http://vpleer.ru/download/2.mp3", "2:00"}}},
      {"bad duration dropped", Row(1, "A", "a", "n/a"), {{"A", "a", "http://vpleer.ru/download/1.mp3", ""}}},
      {"no rows", "<UL></UL>", {}},
  };
  for (const auto& c : cases) {
    TestPage p("http://vpleer.ru/music/ария/");
    p.texts.body = c.body;
    VPleerService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    // For "no rows" this check is skipped. Otherwise, the walk's closing RefreshList must leave
    // the probed snapshot equal to the link digest.
    if (!c.entries.empty()) {
      EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << c.name << ": shown at once";
    }
  }
}

// Passes only if completing a page at this vpleer.ru address reaches the VPleer walk on its own.
TEST(VPleer, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://vpleer.ru/music/x/");
  p.texts.body = Row(5, "A", "b", "1:00");
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
