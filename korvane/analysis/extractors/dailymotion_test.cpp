/*
 * Tests the Dailymotion walk on player settings built by Setting. The cases show that the standard
 * address ends at hqURL only when hqURL comes before sequenceList. Titles are the document title
 * after " - ", with " [SQ]" or " [HD]" added. Seeds are listed newest first. The list is refreshed
 * as soon as anything is found.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service DailymotionService;

namespace {

using testing::Entry;
using testing::TestPage;

constexpr const char* kSd = "http://www.dailymotion.com/cdn/H264-512x384/video/x1.mp4?auth=a";
constexpr const char* kHd = "http://www.dailymotion.com/cdn/H264-848x480/video/x1.mp4?auth=b";
constexpr const char* kUnknown = "99000000000";

// The player's settings as the page holds them: percent-encoded JSON with escaped slashes.
std::string Setting(const std::string& key, const std::string& address) {
  std::string escaped;
  // Each '/' becomes %5C%2F, which decodes to "\/"; CleanAddress then turns that back into "/".
  for (char ch : address) escaped += ch == '/' ? std::string("%5C%2F") : std::string(1, ch);
  // This encodes "key":"address",. CleanAddress keeps the text after ":" up to the next quote.
  return "%22" + key + "%22%3A%22" + escaped + "%22%2C";
}

TEST(Dailymotion, StandardAndHighQuality) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<Entry> entries;
  };
  const std::string sd = Setting("sdURL", kSd), hq = Setting("hqURL", kHd);
  const std::string seq = "%22sequenceList%22%3A%5B%5D";
  // In "hq after sequenceList", the standard address stops at sequenceList. The HD search takes
  // the text after hqURL and looks for a later sequenceList, finds none, and so gives no [HD]
  // entry.
  const std::vector<Case> cases = {
      {"both",
       "var flashvars = {\"sequence\":\"" + sd + hq + seq + "\"};",
       {{"Clip [SQ]", "", kSd, "", kUnknown, ""}, {"Clip [HD]", "", kHd, "", kUnknown, ""}}},
      {"hq after sequenceList: sd ends there",
       "\"" + sd + seq + Setting("other", "http://x.example/y") + hq + "\"",
       {{"Clip [SQ]", "", kSd, "", kUnknown, ""}}},
      {"sd only", "\"" + sd + seq + "\"", {{"Clip [SQ]", "", kSd, "", kUnknown, ""}}},
      {"none", "<html></html>", {}},
  };
  for (const auto& c : cases) {
    TestPage p("http://www.dailymotion.com/video/x1_clip");
    p.texts.title = "Dailymotion - Clip";
    p.texts.source = c.source;
    DailymotionService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    std::vector<std::string> seeds;
    for (auto it = c.entries.rbegin(); it != c.entries.rend(); ++it)
      seeds.push_back(it->address + "|-|" + kUnknown + "|");
    EXPECT_EQ(p.Seeds(), seeds) << c.name;
    if (!c.entries.empty()) {
      // The snapshot matching the digest shows that MarkAndRefresh ran.
      EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << c.name << ": shown at once";
    }
  }
}

TEST(Dailymotion, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://www.dailymotion.com/video/x1_clip");
  // This is a standard address followed by sequenceList with no hqURL, so the completed page gives
  // exactly one entry.
  p.texts.source = "\"" + Setting("sdURL", kSd) + "%22sequenceList%22\"";
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
