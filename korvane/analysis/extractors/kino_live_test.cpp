/*
 * Exercises the kino-live service end to end. Its walk either lists a player file found in the
 * body, hands a page with no player file to the general page analysis, or requests the playlist
 * named in the source. Its secondary-document reader turns a playlist into entries named after the
 * film. A second group repeats the player-file cases through the service's first row. Each case
 * builds a fresh TestPage, and the playlist-reading tests set XmlRequestPage by hand to match the
 * request the walk would have made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service KinoLiveService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kFilm = "http://kino-live.org/films/42-film.html";

TEST(KinoLive, PlayerFileInMarkupIsOneEntry) {
  TestPage p(kFilm);
  p.texts.title = "Film \xC2\xBB Site";
  p.texts.body =
      "<DIV id=player><EMBED src=\"/player.swf\" flashvars=\"file=http://host.example/f.flv\">"
      "</DIV>";
  KinoLiveService.walk(p.analysis);
  // Here the entry keeps the whole page title, separator and site included, unlike the row tests
  // further down, where the title is cut.
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Film \xC2\xBB Site", "", "http://host.example/f.flv"}}));
  EXPECT_EQ(p.links.State(), LinkListState::Filled);
  EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << "shown at once";
  // A player file in the markup ends the walk without a playlist request.
  EXPECT_TRUE(p.secondary.requests.empty());
}

TEST(KinoLive, FlvWithoutPlayerFileGoesThroughPageAnalysis) {
  TestPage p(kFilm);
  p.texts.body = "<A href=\"http://host.example/f.flv\">f</A>";
  KinoLiveService.walk(p.analysis);
  EXPECT_EQ(p.analysis.LastPageText, p.texts.body) << "Upd ran on the body markup";
  EXPECT_TRUE(p.secondary.requests.empty());
}

TEST(KinoLive, PlaylistRouteRequestsTheListAlways) {
  struct Case {
    const char* name;
    std::string source;
    std::string requested;
  };
  // Exactly one request is recorded in every case; only a pl= address ending in .txt is passed on,
  // and the other cases request an empty address.
  const std::vector<Case> cases = {
      {"txt list", "<param name=\"flashvars\" value=\"m=video&amp;pl=http://kino-live.org/pl/42.txt\">",
       "http://kino-live.org/pl/42.txt"},
      {"not a txt list", "<param value=\"m=video&amp;pl=http://kino-live.org/pl/42.xml\">", ""},
      {"no list", "<html><body>nothing</body></html>", ""},
  };
  for (const auto& c : cases) {
    TestPage p(kFilm);
    p.texts.body = "<DIV>no player here</DIV>";
    p.texts.source = c.source;
    KinoLiveService.walk(p.analysis);
    EXPECT_EQ(p.secondary.requests,
              (std::vector<RecordedRequest>{{KinoLiveService.documents[0], c.requested}}))
        << c.name;
    // The walk records the film page, and the reader compares it later, so a playlist that arrives
    // after the user has moved on is dropped (see the test of a page left behind).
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
  // The film part comes from the page title cut before its separator, followed by " - " and the
  // comment; any "?" in a comment is removed.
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
    TestPage p(kFilm);
    p.texts.title = "Film \xC2\xBB Site";
    p.analysis.XmlRequestPage = kFilm;
    KinoLiveService.documents[0]->read(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

TEST(KinoLive, PlaylistOfAPageLeftBehindIsIgnored) {
  TestPage p(kFilm);
  p.analysis.XmlRequestPage = "http://kino-live.org/films/41-other.html";
  KinoLiveService.documents[0]->read(p.analysis, R"({"comment":"A","file":"http://h.example/a.flv"})");
  EXPECT_TRUE(p.Entries().empty());
  // An ignored playlist leaves the list state as it was before any analysis.
  EXPECT_EQ(p.links.State(), LinkListState::Untouched);
}

TEST(KinoLive, CompletedPageRunsThroughTheRegistry) {
  TestPage p(kFilm);
  p.texts.title = "Film";
  p.texts.body = "<EMBED flashvars=\"file=http://host.example/f.flv\">";
  // DocumentComplete picks the service by the page address and runs its walk, so the test never
  // calls the service directly.
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Film", "", "http://host.example/f.flv"}}));

  // The playlist comes back through the tag the request carried.
  TestPage q(kFilm);
  q.texts.title = "Film";
  q.texts.source = "<param value=\"&amp;pl=http://kino-live.org/pl/1.txt\">";
  q.analysis.DocumentComplete(true);
  ASSERT_EQ(q.secondary.requests.size(), 1u);
  // The recorded request's document is passed back, so the reply reaches the same reader that the
  // walk's request named.
  q.analysis.SecondaryDocumentComplete(*q.secondary.requests[0].document,
                                       R"({"comment":"1","file":"http://h.example/1.flv"})");
  EXPECT_EQ(q.Entries(), (std::vector<Entry>{{"Film - 1", "", "http://h.example/1.flv"}}));
}

}  // namespace
namespace player_file {
namespace {

using testing::Fields;
using testing::TestPage;

const std::string kBody =
    "<DIV id=player><OBJECT><PARAM name=\"flashvars\" value=\"st=/uppod.txt&amp;file=http://media.kino.test/"
    "films/film.flv\"></OBJECT></DIV>";
const std::string kFile = "http://media.kino.test/films/film.flv";

TEST(KinoLiveFile, FileOfThePlayerNamedAfterThePageTitle) {
  struct Case {
    const char* title;
    const char* entryTitle;
  };
  const Case cases[] = {{"Film » Site", "Film"}, {"Film", "Film"}, {"Part » Film » Site", "Part"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TestPage page;
    page.texts.title = c.title;
    // The first row is the player-file row; these are the same cases as the direct extractor test,
    // now read back as rows.
    KinoLiveService.rows[0]->extract(page.analysis, kBody);
    EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row(c.entryTitle, kFile)});
  }
}

TEST(KinoLiveFile, RecognisedOnTheKinoLiveHost) {
  TestPage page("http://kino-live.org/film-12.html");
  page.texts.title = "Film » Kino";
  // SetID on the body of a kino-live.org page reaches the player-file row without the test calling
  // it directly.
  page.analysis.SetID(kBody);
  EXPECT_EQ(page.Rows(), std::vector<Fields>{page.Row("Film", kFile)});
}

}  // namespace
}  // namespace player_file

}  // namespace korvane
