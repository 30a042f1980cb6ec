#include <gtest/gtest.h>

#include "korvane/analysis/extractors/browser_page_fixture.h"

namespace korvane {
void RequestMreporter(PageAnalysis& page);
void ReadMreporterDocument(PageAnalysis& page, std::string_view text);

namespace {

using testing::BrowserPage;
using testing::Entry;
using testing::RecordedRequest;

constexpr const char* kPage = "http://www.mreporter.ru/reports/77";

TEST(Mreporter, RequestAndDocument) {
  BrowserPage p(kPage);
  p.texts.title = "Репортаж";
  p.texts.body = "<SCRIPT>so.addVariable('video', \"/flash/xml/77.xml\");</SCRIPT>";
  p.analysis.DocumentComplete(true);
  ASSERT_EQ(p.secondary.requests,
            (std::vector<RecordedRequest>{{6, "http://www.mreporter.ru/flash/xml/77.xml"}}));
  p.analysis.SecondaryDocumentComplete(6, "<video videoURL=\"http://media.mreporter.ru/77.flv\" />");
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Репортаж", "", "http://media.mreporter.ru/77.flv"}}));

  BrowserPage q(kPage);
  q.texts.body = "<SCRIPT>so.addVariable('image', \"/i/77.jpg\");</SCRIPT>";
  q.analysis.DocumentComplete(true);
  EXPECT_TRUE(q.secondary.requests.empty());
}

}  // namespace
}  // namespace korvane
