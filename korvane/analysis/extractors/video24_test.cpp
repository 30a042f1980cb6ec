/*
 * Tests the 24video service. A completed page must request the clip description only when both the
 * movie id and the feature are present, with the view page encoded into the href parameter. The
 * reader must add the normal entry and, when urlHQ is present, a [HQ] entry, each with unknown
 * size and each seeded once.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service Video24Service;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://www.24video.net/video/view/31337";
// The size text carried by an entry added with UnknownSize, as both reader entries are.
constexpr const char* kUnknown = "99000000000";

TEST(Video24, RequestCarriesTheEncodedViewPage) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<RecordedRequest> requests;
  };
  const std::vector<Case> cases = {
      {"movie and feature",
       "<SPAN id=movie_rating movieId=\"31337\">5</SPAN><DIV class=clip-short-info><A "
       "href=\"/video/view/31337?feature=top\">x</A></DIV>",
       {{Video24Service.documents[0],
         "http://www.24video.net/video/xml/31337?href=http%3A%2F%2Fwww%2E24video%2Enet%2Fvideo%2Fview%2F"
         "31337%3Ffeature%3Dtop&mode=play"}}},
      {"no feature", "<SPAN id=movie_rating movieId=\"31337\">5</SPAN><DIV class=clip-short-info></DIV>", {}},
      {"no movie", "<DIV class=clip-short-info><A href=\"/v?feature=top\">x</A></DIV>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.body = c.body;
    // Completion runs the walk; a missing movie id or feature leaves the recorder empty.
    p.analysis.DocumentComplete(true);
    EXPECT_EQ(p.secondary.requests, c.requests) << c.name;
  }
}

TEST(Video24, DocumentGivesNormalAndHighQuality) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"both",
       "<video txt=\"Клип\" url=\"http://v.24video.net/1.flv\" urlHQ=\"http://v.24video.net/1hq.mp4\"/>",
       {{"Клип", "", "http://v.24video.net/1.flv", "", kUnknown, ""},
        {"Клип [HQ]", "", "http://v.24video.net/1hq.mp4", "", kUnknown, ""}}},
      {"normal only",
       "<video txt=\"Клип\" url=\"http://v.24video.net/1.flv\"/>",
       {{"Клип", "", "http://v.24video.net/1.flv", "", kUnknown, ""}}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    // The reader is called directly, after XmlRequestPage is set to the page address.
    p.analysis.XmlRequestPage = kPage;
    Video24Service.documents[0]->read(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    // One seed per entry: the normal address and, when present, the HQ one.
    EXPECT_EQ(p.Seeds().size(), c.entries.size()) << c.name;
  }
}

}  // namespace
}  // namespace korvane
