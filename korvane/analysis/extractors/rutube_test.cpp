/*
 * Checks the Rutube extractor. A request is made only when the body holds both the movie parameter
 * on the video host and a numeric track id, and the playlist read back yields an entry only for an
 * http address in its CDATA. That entry is titled with the page title.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service RutubeService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://rutube.ru/tracks/3131.html?v=abc123";

TEST(Rutube, RequestNeedsMovieAndNumericTrack) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<RecordedRequest> requests;
  };
  const std::string player = "<PARAM name=\"movie\" value=\"http://video.rutube.ru/abc123\">";
  // The playlist address has no scheme, and its referer is the track page escaped by hand:
  // http%3A%2F%2Frutube.ru%2Ftracks%2F3131.html%3Fv%3Dabc123.
  const std::vector<Case> cases = {
      {"movie and track",
       player + "<SPAN id=track_id>3131</SPAN>",
       {{RutubeService.documents[0],
         "bl.rutube.ru/"
         "abc123.xml?max-age=0&referer=http%3A%2F%2Frutube.ru%2Ftracks%2F3131.html%3Fv%3Dabc123&schema="
         "rtmp"}}},
      {"track not numeric", player + "<SPAN id=track_id>x31</SPAN>", {}},
      {"no player", "<SPAN id=track_id>3131</SPAN>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.body = c.body;
    // The walk is called directly, so only the body text decides whether a request is made.
    RutubeService.walk(p.analysis);
    EXPECT_EQ(p.secondary.requests, c.requests) << c.name;
  }
}

TEST(Rutube, PlaylistGivesTheStreamAddress) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"http stream",
       "<response><final_session_url><![CDATA[ http://bl.rutube.ru/stream/abc.flv "
       "]]></final_session_url></response>",
       {{"Видео", "", "http://bl.rutube.ru/stream/abc.flv"}}},
      {"rtmp stream", "<response><![CDATA[ rtmp://video.rutube.ru/abc ]]></response>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.title = "Видео";
    // This lets IsAwaitedDocument accept the playlist, since the page address is unchanged.
    p.analysis.XmlRequestPage = kPage;
    RutubeService.documents[0]->read(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

}  // namespace
}  // namespace korvane
