/*
 * Checks both halves of the Rambler extractor. A completed page records one request for the flash
 * configuration built from the player's id, height and width, and reading that configuration adds
 * its media address under its title. A configuration read after the page address has changed adds
 * nothing.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service RamblerService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://vision.rambler.ru/users/vasya/1/55/";

TEST(Rambler, RequestsTheFlashConfiguration) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<RecordedRequest> requests;
  };
  const std::vector<Case> cases = {
      {"id and size",
       R"(<SCRIPT>Player.init({"url":"http://vision.rambler.ru/i/e.swf","id":"vasya/1/55","height":360,"width":640,"x":1});</SCRIPT>)",
       {{RamblerService.documents[0],
         "http://vision.rambler.ru/users/vasya/1/55/flash_config.xml?h=360&w=640&where=video"}}},
      {"no id",
       R"(<SCRIPT>Player.init({"url":"http://vision.rambler.ru/i/e.swf","height":360,"width":640});</SCRIPT>)",
       {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.body = c.body;
    // Without an "id" key no request is recorded, even though height and width are present.
    p.analysis.DocumentComplete(true);
    EXPECT_EQ(p.secondary.requests, c.requests) << c.name;
  }
}

TEST(Rambler, ConfigurationGivesOneEntry) {
  TestPage p(kPage);
  // This is set by hand because read is called without the request step that would set
  // XmlRequestPage.
  p.analysis.XmlRequestPage = kPage;
  RamblerService.documents[0]->read(
      p.analysis, "<config><title>Кот</title><media url=\"http://v.rambler.ru/55.flv\" /></config>");
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Кот", "", "http://v.rambler.ru/55.flv"}}));

  // A document that arrives after the user moved on adds nothing.
  TestPage q(kPage);
  // This differs from kPage only in its last segment, which is enough for IsAwaitedDocument to
  // refuse the document.
  q.analysis.XmlRequestPage = "http://vision.rambler.ru/users/vasya/1/54/";
  RamblerService.documents[0]->read(q.analysis,
                                    "<title>Кот</title><media url=\"http://v.rambler.ru/55.flv\" />");
  EXPECT_TRUE(q.Entries().empty());
}

}  // namespace
}  // namespace korvane
