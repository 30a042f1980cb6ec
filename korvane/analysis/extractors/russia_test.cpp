/*
 * Checks the Russia extractor in two steps. A completed page whose source names the video requests
 * its data document without a scheme, and reading that document lists each video format with its
 * name uppercased and its address cut at the query. The reading tests set XmlRequestPage by hand,
 * as the request step would.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service RussiaService;

namespace {

using testing::Entry;
using testing::RecordedRequest;
using testing::TestPage;

constexpr const char* kPage = "http://www.russia.ru/video/diskussia_1/";

TEST(Russia, RequestsTheDataDocumentWithoutScheme) {
  TestPage p(kPage);
  p.texts.source = "<script>var video = { name: 'diskussia_1', w: 640 };</script>";
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.secondary.requests,
            (std::vector<RecordedRequest>{
                {RussiaService.documents[0], "www.russia.ru/video/diskussia_1/data.xml"}}));

  TestPage q(kPage);
  // The source has no name: '...' part, so the name is empty and no request is made.
  q.texts.source = "<script>var video = { id: 1 };</script>";
  q.analysis.DocumentComplete(true);
  EXPECT_TRUE(q.secondary.requests.empty());
}

TEST(Russia, OneEntryPerVideoFormat) {
  // A format of another type between two video formats is passed over; each entry carries its
  // own name.
  const std::string document =
      "<data><title>Дискуссия</title><formats>"
      "<format type=\"video\" name=\"hq\"><file>http://media.russia.ru/d1_hq.mp4?key=1</file></format>"
      "<format type=\"audio\" name=\"mp3\"><file>http://media.russia.ru/d1.mp3?key=2</file></format>"
      "<format type=\"video\" name=\"lq\"><file>http://media.russia.ru/d1_lq.flv?key=3</file></format>"
      "</formats></data>";
  TestPage p(kPage);
  p.analysis.XmlRequestPage = kPage;
  RussiaService.documents[0]->read(p.analysis, document);
  // HQ and LQ come from the uppercased name attributes, and each ?key=… part is cut at the first
  // ?. The audio format gives no entry.
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Дискуссия [HQ]", "", "http://media.russia.ru/d1_hq.mp4"},
                                             {"Дискуссия [LQ]", "", "http://media.russia.ru/d1_lq.flv"}}));
  // The list is Filled because MarkAndRefresh runs after the format loop.
  EXPECT_EQ(p.links.State(), LinkListState::Filled);
}

TEST(Russia, FormatWithoutClosingTagEndsTheList) {
  TestPage p(kPage);
  p.analysis.XmlRequestPage = kPage;
  RussiaService.documents[0]->read(
      p.analysis, "<formats><format type=\"video\" name=\"x\">http://a.example/v.mp4</formats>");
  EXPECT_TRUE(p.Entries().empty());
}

}  // namespace
}  // namespace korvane
