#include <gtest/gtest.h>

#include "korvane/analysis/extractors/browser_page_fixture.h"

namespace korvane {
void ExtractKinoLive(PageAnalysis& page);
void ReadKinoLivePlaylist(PageAnalysis& page, std::string_view text);

namespace {

using testing::BrowserPage;
using testing::Entry;
using testing::RecordedRequest;

constexpr const char* kFilm = "http://kino-live.org/films/42-film.html";

TEST(KinoLive, PlayerFileInMarkupIsOneEntry) {
  BrowserPage p(kFilm);
  p.texts.title = "Film \xC2\xBB Site";
  p.texts.body =
      "<DIV id=player><EMBED src=\"/player.swf\" flashvars=\"file=http://host.example/f.flv\">"
      "</DIV>";
  ExtractKinoLive(p.analysis);
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Film \xC2\xBB Site", "", "http://host.example/f.flv"}}));
  EXPECT_EQ(p.links.State(), LinkListState::Filled);
  EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.Text()) << "shown at once";
  EXPECT_TRUE(p.secondary.requests.empty());
}

TEST(KinoLive, FlvWithoutPlayerFileGoesThroughPageAnalysis) {
  BrowserPage p(kFilm);
  p.texts.body = "<A href=\"http://host.example/f.flv\">f</A>";
  ExtractKinoLive(p.analysis);
  EXPECT_EQ(p.analysis.LastPageText, p.texts.body) << "Upd ran on the body markup";
  EXPECT_TRUE(p.secondary.requests.empty());
}

TEST(KinoLive, PlaylistRouteRequestsTheListAlways) {
  struct Case {
    const char* name;
    std::string source;
    std::string requested;
  };
  const std::vector<Case> cases = {
      {"txt list", "<param name=\"flashvars\" value=\"m=video&amp;pl=http://kino-live.org/pl/42.txt\">",
       "http://kino-live.org/pl/42.txt"},
      {"not a txt list", "<param value=\"m=video&amp;pl=http://kino-live.org/pl/42.xml\">", ""},
      {"no list", "<html><body>nothing</body></html>", ""},
  };
  for (const auto& c : cases) {
    BrowserPage p(kFilm);
    p.texts.body = "<DIV>no player here</DIV>";
    p.texts.source = c.source;
    ExtractKinoLive(p.analysis);
    EXPECT_EQ(p.secondary.requests, (std::vector<RecordedRequest>{{1, c.requested}})) << c.name;
    EXPECT_EQ(p.analysis.XmlRequestPage, kFilm) << c.name;
    EXPECT_TRUE(p.Entries().empty()) << c.name;
  }
}

TEST(KinoLive, PlaylistEntriesCarryTheFilmAndTheComment) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"two series, question marks dropped",
       R"({"playlist":[{"comment":"Серия 1?","file":"http://h.example/1.flv"},)"
       R"({"comment":"Серия 2","file":"http://h.example/2.flv"}]})",
       {{"Film - Серия 1", "", "http://h.example/1.flv"}, {"Film - Серия 2", "", "http://h.example/2.flv"}}},
      // Markers that would leave the text standing still end the list; what came before stays.
      {"comment without its value",
       R"({"comment":"A","file":"http://h.example/a.flv"},{"comment" : 1})",
       {{"Film - A", "", "http://h.example/a.flv"}}},
      {"comment without a file",
       R"({"comment":"A","file":"http://h.example/a.flv"},{"comment":"B"})",
       {{"Film - A", "", "http://h.example/a.flv"}}},
      {"no marker", R"({"file":"http://h.example/a.flv"})", {}},
  };
  for (const auto& c : cases) {
    BrowserPage p(kFilm);
    p.texts.title = "Film \xC2\xBB Site";
    p.analysis.XmlRequestPage = kFilm;
    ReadKinoLivePlaylist(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

TEST(KinoLive, PlaylistOfAPageLeftBehindIsIgnored) {
  BrowserPage p(kFilm);
  p.analysis.XmlRequestPage = "http://kino-live.org/films/41-other.html";
  ReadKinoLivePlaylist(p.analysis, R"({"comment":"A","file":"http://h.example/a.flv"})");
  EXPECT_TRUE(p.Entries().empty());
  EXPECT_EQ(p.links.State(), LinkListState::Untouched);
}

TEST(KinoLive, CompletedPageRunsThroughTheRegistry) {
  BrowserPage p(kFilm);
  p.texts.title = "Film";
  p.texts.body = "<EMBED flashvars=\"file=http://host.example/f.flv\">";
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Film", "", "http://host.example/f.flv"}}));

  // The playlist comes back through the tag the request carried.
  BrowserPage q(kFilm);
  q.texts.title = "Film";
  q.texts.source = "<param value=\"&amp;pl=http://kino-live.org/pl/1.txt\">";
  q.analysis.DocumentComplete(true);
  ASSERT_EQ(q.secondary.requests.size(), 1u);
  q.analysis.SecondaryDocumentComplete(q.secondary.requests[0].tag,
                                       R"({"comment":"1","file":"http://h.example/1.flv"})");
  EXPECT_EQ(q.Entries(), (std::vector<Entry>{{"Film - 1", "", "http://h.example/1.flv"}}));
}

}  // namespace
}  // namespace korvane
