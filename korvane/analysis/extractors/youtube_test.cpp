/*
 * Tests the YouTube extractor in two ways. The first test builds watch-page sources around a
 * format map, calls the service's extract directly, and compares the (title, address) pairs it
 * adds, plus the fixed fields every entry gets. The second test goes through PageAnalysis and the
 * simulated clock. It shows the map is read only when YTTmr fires at 2000 ms. It also shows that a
 * second completion of the same page still leaves two entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

// Declared extern so the test can reach the service object defined in the extractor's file; its
// rows table has one member, the YouTube page row, which is why rows[0] is used below.
extern const Service YouTubeService;

namespace {

struct Page : testing::TestPage {
  Page() : TestPage("") {}
};

// Add stamps every entry with CurrentPageAddress, so each entry's PageAddress must come back equal
// to this address.
constexpr const char* kPage = "http://www.youtube.com/watch?v=abc";

// The watch page's source as loaded, with the player's format map in its script.
std::string Source(const std::string& map) {
  return "<html><head><title>YouTube - Song</title></head><body><script>\n"
         "var swfArgs = {\"video_id\": \"abc\", \"fmt_url_map\": \"" +
         map + "\", \"t\": \"x\"};\n</script></body></html>";
}

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(YouTube, FormatMapBecomesNumberedEntries) {
  struct Case {
    const char* name;
    std::string title, source;
    Entries entries;
  };
  const std::vector<Case> cases = {
      {"escaped slashes and ampersands; later entries numbered from 2",
       "YouTube - Song",
       Source("34|http:\\/\\/a.example\\/v?x=1\\u0026y=2,18|http:\\/\\/b.example\\/v"),
       {{"Song", "http://a.example/v?x=1&y=2"}, {"Song (2)", "http://b.example/v"}}},
      {"an address is cut at an unescaped comma",
       "YouTube - Song",
       Source("34|http:\\/\\/a.example\\/v?k=1,2,5|http:\\/\\/b.example\\/v"),
       {{"Song", "http://a.example/v?k=1"}, {"Song (2)", "http://b.example/v"}}},
      {"blanks around an address are dropped",
       "YouTube - Song",
       Source("34| http:\\/\\/a.example\\/v ,18|\thttp:\\/\\/b.example\\/v "),
       {{"Song", "http://a.example/v"}, {"Song (2)", "http://b.example/v"}}},
      {"the last address runs to the map's end",
       "YouTube - Song",
       Source("5|http:\\/\\/a.example\\/v"),
       {{"Song", "http://a.example/v"}}},
      {"a title without the service prefix is used whole, untrimmed",
       " Clip ",
       Source("5|http:\\/\\/a.example\\/v"),
       {{" Clip ", "http://a.example/v"}}},
      {"an address never runs into the next one when separators are missing",
       "YouTube - Song",
       Source("5|http:\\/\\/a.example\\/vhttp:\\/\\/b.example\\/w"),
       {{"Song", "http://a.example/v"}, {"Song (2)", "http://b.example/w"}}},
      {"no map: nothing", "YouTube - Song", "<html><body>no player</body></html>", {}},
      {"a map without addresses: nothing", "YouTube - Song", Source("34|rtmp:\\/\\/x"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    page.texts.title = c.title;
    // The extract is called directly, which skips the row's recognises test and Upd's same-text
    // check, so each case exercises only ExtractYouTube.
    YouTubeService.rows[0]->extract(page.analysis, c.source);
    EXPECT_EQ(page.TitlesAndAddresses(), c.entries);
    // The extractor passes empty info, duration, size and kind and "-" as the alternative address.
    // Concatenating the four fields checks all of them are empty in one comparison.
    for (std::size_t i = 0; i < page.links.PageLinks.RecordCount(); ++i) {
      MediaLink r = page.links.PageLinks.Record(i);
      EXPECT_EQ(r.Info + r.Duration + r.Size + r.Kind, "");
      EXPECT_EQ(r.PageAddress, kPage);
      EXPECT_EQ(r.AltAddress, "-");
    }
  }
}

TEST(YouTube, AnalysesTheSavedSourceOnceAfterItsTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  page.texts.title = "YouTube - Song";
  // The body has no format map; only the source has one. Entries found here therefore show that
  // the timer read the document source.
  page.texts.body = "<BODY><DIV id=watch>player</DIV></BODY>";
  page.texts.source = Source("34|http:\\/\\/a.example\\/v,18|http:\\/\\/b.example\\/v");
  page.analysis.DocumentComplete(true);
  // DocumentComplete started YTTmr with a 2000 ms interval, so up to 1999 ms nothing has run and
  // the list is still empty.
  page.clock.RunUntil(1999, page.analysis);
  EXPECT_TRUE(page.links.PageLinks.Empty());
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.TitlesAndAddresses(),
            (Entries{{"Song", "http://a.example/v"}, {"Song (2)", "http://b.example/v"}}));

  // The same page completes again, so the timer runs once more on the same source; the count stays
  // at 2 rather than growing to 4.
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
}

}  // namespace
}  // namespace korvane
