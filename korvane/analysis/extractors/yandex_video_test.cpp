/*
 * Calls the Yandex.Video title hook with assorted page titles. The name is the title up to the
 * first em dash that has blanks on both sides. Any other dash stays part of the name, and a title
 * without one comes back whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service YandexVideoService;

namespace {

using testing::TestPage;

constexpr const char* kPage = "http://video.yandex.ru/users/x/view/1";

TEST(YandexVideo, ReportedMediaAreNamedByThePageTitleBeforeItsSiteSuffix) {
  struct Case {
    const char* name;
    std::string title, expected;
  };
  const std::vector<Case> cases = {
      {"site suffix after an em dash", "Закат \xE2\x80\x94 Яндекс.Видео", "Закат"},
      {"the first em dash ends the name", "А \xE2\x80\x94 Б \xE2\x80\x94 Яндекс.Видео", "А"},
      {"an em dash without blanks is part of the name", "Закат\xE2\x80\x94море", "Закат\xE2\x80\x94море"},
      {"a hyphen is not the separator", "Закат - Яндекс.Видео", "Закат - Яндекс.Видео"},
      {"no suffix: the whole title", "Закат", "Закат"},
      {"empty title", "", ""},
  };
  for (const Case& c : cases) {
    TestPage page(kPage);
    // The hook does not read the address, so any value will do here.
    EXPECT_EQ(YandexVideoService.title(page.analysis, "http://v.example/1.flv", c.title), c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace korvane
