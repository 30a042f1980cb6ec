/*
 * Covers both halves of the Molodejj service. DocumentComplete on a molodejj page requests video
 * info only for a numeric vid inside an <OBJECT tag. The reader, with XmlRequestPage set to the
 * current page, adds one entry taken from the hd element.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service MolodejjService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://www.molodejj.tv/video/123";

TEST(Molodejj, RequestsVideoInfoForANumericId) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<RecordedRequest> requests;
  };
  // The vid must be all digits and must follow an <OBJECT tag; an <EMBED carrying the same vid
  // makes no request.
  const std::vector<Case> cases = {
      {"numeric vid",
       "<OBJECT id=player data=\"/p.swf?vid=4567&amp;auto=1\" type=application/x-shockwave-flash>",
       {{MolodejjService.documents[0], "http://www.molodejj.tv/videoinfo.php?vid=4567"}}},
      {"vid not digits", "<OBJECT data=\"/p.swf?vid=ab12&amp;x=1\">", {}},
      {"no object", "<EMBED src=\"/p.swf?vid=4567&amp;x\">", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    p.texts.body = c.body;
    p.analysis.DocumentComplete(true);
    EXPECT_EQ(p.secondary.requests, c.requests) << c.name;
  }
}

TEST(Molodejj, VideoInfoGivesTheHdAddress) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"hd",
       "<video><title>Шоу</title><subtitle>Выпуск 5</subtitle><hd>http://v.example/5_hd.mp4</hd></video>",
       {{"Шоу - Выпуск 5", "", "http://v.example/5_hd.mp4"}}},
      {"no hd", "<video><title>Шоу</title><sd>http://v.example/5.mp4</sd></video>", {}},
  };
  for (const auto& c : cases) {
    TestPage p(kPage);
    // Matching XmlRequestPage to the current page makes the reader accept the document.
    p.analysis.XmlRequestPage = kPage;
    MolodejjService.documents[0]->read(p.analysis, c.document);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
  }
}

}  // namespace
}  // namespace korvane
