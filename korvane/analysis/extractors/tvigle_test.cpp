/*
 * Tests the Tvigle service from both ends. A completed page must record one task-document request
 * only when the body gives both the channel and the object id. The document's reader must add an
 * entry for each quality attribute present, in high, normal, low order, while a document that is
 * not a video task adds none.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service TvigleService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://www.tvigle.ru/channel/5/?video=77";

TEST(Tvigle, RequestNeedsChannelAndObject) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<RecordedRequest> requests;
  };
  const std::vector<Case> cases = {
      {"both",
       "<SCRIPT>var cnl_id = '5'; var obj_id = '77';</SCRIPT>",
       {{TvigleService.documents[0], "http://www.tvigle.ru/xml/single.php?obj=77&cnl=5"}}},
      {"object missing", "<SCRIPT>var cnl_id = '5';</SCRIPT>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.body = c.body;
    // Completing the page runs the service's walk, whose request, if any, lands in the recorder
    // compared below.
    p.analysis.DocumentComplete(true);
    EXPECT_EQ(p.secondary.requests, c.requests) << c.name;
  }
}

TEST(Tvigle, TaskDocumentGivesUpToThreeFiles) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"three qualities",
       "<video_task name=\"Фильм\" bigmp4=\"http://v.example/b.mp4\" file=\"http://v.example/f.flv\" "
       "low_file=\"http://v.example/l.flv\"/>",
       {{"Фильм [HQ]", "", "http://v.example/b.mp4"},
        {"Фильм", "", "http://v.example/f.flv"},
        {"Фильм[SQ]", "", "http://v.example/l.flv"}}},
      {"file only",
       "<video_task name=\"Фильм\" file=\"http://v.example/f.flv\"/>",
       {{"Фильм", "", "http://v.example/f.flv"}}},
      {"no task", "<error/>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.analysis.XmlRequestPage = kPage;
    // The reader is called directly on the service's single document, after XmlRequestPage is set
    // to the page address.
    TvigleService.documents[0]->read(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

}  // namespace
}  // namespace korvane
