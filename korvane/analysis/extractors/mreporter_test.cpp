/*
 * Follows one Mreporter page from completion to entry. The video path in the script is requested
 * from the same host, and the reply's videoURL becomes an entry titled by the page. A page whose
 * script names only an image makes no request.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service MreporterService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://www.mreporter.ru/reports/77";

TEST(Mreporter, RequestAndDocument) {
  TestPage p(kPage);
  p.texts.title = "Репортаж";
  p.texts.body = "<SCRIPT>so.addVariable('video', \"/flash/xml/77.xml\");</SCRIPT>";
  p.analysis.DocumentComplete(true);
  ASSERT_EQ(p.secondary.requests,
            (std::vector<RecordedRequest>{
                {MreporterService.documents[0], "http://www.mreporter.ru/flash/xml/77.xml"}}));
  // The reply is handed in as if the requested document had loaded.
  p.analysis.SecondaryDocumentComplete(*MreporterService.documents[0],
                                       "<video videoURL=\"http://media.mreporter.ru/77.flv\" />");
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Репортаж", "", "http://media.mreporter.ru/77.flv"}}));

  TestPage q(kPage);
  q.texts.body = "<SCRIPT>so.addVariable('image', \"/i/77.jpg\");</SCRIPT>";
  q.analysis.DocumentComplete(true);
  EXPECT_TRUE(q.secondary.requests.empty());
}

}  // namespace
}  // namespace korvane
