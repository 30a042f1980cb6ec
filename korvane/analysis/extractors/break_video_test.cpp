/*
 * Tests Break's walk on sample player scripts: a switch on quality, a quoted or literal videoPath,
 * and a bare sGlobalFileName attribute. Each case checks both the entries and whether the link
 * list was filled. A last test reaches the walk by completing the document.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service BreakService;

namespace {

using testing::Entry;
using testing::TestPage;

// The player script as the page holds it.
constexpr const char* kHead =
    "<script>\nvar sGlobalFileName='http://video1.break.com/dnet/media/2010/1/clip';\n"
    "var sGlobalFileNameHDD='http://video1.break.com/dnet/media/2010/1/clip_hdd';\n"
    "flashVars.icon = \"a1b2c3\";\nvar sGlobalContentTitle = {title:'Crazy Cat'};\n";

TEST(Break, OneEntryPerQuality) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<Entry> entries;
  };
  const std::string base = "http://video1.break.com/dnet/media/2010/1/clip";
  // The HDD case resolves sGlobalFileNameHDD and the default case resolves sGlobalFileName. The
  // attribute-only case has no title:'...', so the document title before " | " is used. Without an
  // icon, the list stays Untouched.
  const std::vector<Case> cases = {
      {"switch with HDD case and default",
       std::string(kHead) + "switch (highResCheck){ case 'hdd': videoPath = sGlobalFileNameHDD; break; "
                            "default: videoPath = sGlobalFileName; break; }",
       {{"Crazy Cat [HDD]", "", base + "_hdd?a1b2c3"}, {"Crazy Cat", "", base + "?a1b2c3"}}},
      {"switch with a suffix",
       std::string(kHead) +
           "switch (highResCheck){ case 'hd': videoPath = sGlobalFileName + '_HD.flv'; break; }",
       {{"Crazy Cat [HD]", "", base + "_HD.flv?a1b2c3"}}},
      {"quoted videoPath becomes a default case",
       std::string(kHead) + "var videoPath = sGlobalFileName + '.flv';",
       {{"Crazy Cat", "", base + ".flv?a1b2c3"}}},
      {"literal videoPath",
       std::string(kHead) + "var videoPath = \"http://v.example/x.flv\";",
       {{"Crazy Cat", "", "http://v.example/x.flv?a1b2c3"}}},
      {"file name attribute only",
       "flashVars.icon = \"ic\";<embed sGlobalFileName=\"http://v.example/y.flv\">",
       {{"Break Page", "", "http://v.example/y.flv?ic"}}},
      {"no icon", "var sGlobalFileName='http://v.example/z';", {}},
  };
  for (const auto& c : cases) {
    // A fresh page for each case means the entries and the list state start empty.
    TestPage p("http://www.break.com/index/crazy-cat.html");
    p.texts.title = "Break Page | Break.com";
    p.texts.source = c.source;
    // Calls the walk directly, bypassing the registry's choice of walker.
    BreakService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    EXPECT_EQ(p.links.State(), c.entries.empty() ? LinkListState::Untouched : LinkListState::Filled)
        << c.name;
  }
}

TEST(Break, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://www.break.com/index/crazy-cat.html");
  p.texts.source = std::string(kHead) + "var videoPath = sGlobalFileName + '.flv';";
  // Completing the document goes through the registry's document walkers, which must pick Break
  // for this address. Only the count is checked.
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
