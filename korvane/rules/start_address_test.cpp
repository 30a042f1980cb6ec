/*
 * Tests the start address choice, the prefix rule for a video start, and the visited list's order,
 * limit and saving. The visited list is filled, destroyed and then read again from its file.
 */
#include "korvane/rules/start_address.h"

#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

TEST(StartAddress, HandedOverAddressOrHomePageInNavigationForm) {
  // The navigation form rewrites the handed-over address as well as the home page, here changing
  // its path.
  EXPECT_EQ(StartAddress("http://vkontakte.ru/vfind.php?id=1", "http://home.test/"),
            "http://vkontakte.ru/video.php?id=1");
  EXPECT_EQ(StartAddress("", "http://vkontakte.ru/video/find.php"),
            "http://vkontakte.ru/gsearch.php?section=video");
}

TEST(StartAddress, FacebookVideoStartIsAVideoPageWithItsId) {
  const struct {
    const char* address;
    bool videoStart;
  } cases[] = {
      {"http://www.facebook.com/video/video.php?v=123", true},
      {"www.facebook.com/video/video.php?v=123&oid=4", true},
      {"http://www.facebook.com/video/video.php?v=", true},
      // Only the plain scheme, the exact host and the id parameter first.
      {"https://www.facebook.com/video/video.php?v=123", false},
      {"http://facebook.com/video/video.php?v=123", false},
      {"http://www.facebook.com/video/video.php?oid=4&v=123", false},
      {"HTTP://WWW.FACEBOOK.COM/video/video.php?v=123", false},
      {" http://www.facebook.com/video/video.php?v=123", false},
      {"http://www.facebook.com/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFacebookVideoStart(c.address), c.videoStart) << c.address;
}

TEST(VisitedAddresses, NewestFirstWithoutRepeatsAndKeptAcrossRuns) {
  TestFolder folder;
  // The test never makes "sub"; reading it back later shows the list was saved there anyway.
  const auto file = folder / "sub/visited.txt";
  {
    VisitedAddresses v(file);
    v.Add("http://a.test/");
    v.Add("http://b.test/");
    v.Add(" http://a.test/ ");
    v.Add("about:blank");
    v.Add("");
    // The trimmed repeat of a.test moves it back to the front. "about:blank" and the empty address
    // are ignored.
    EXPECT_EQ(v.Items(), (std::vector<std::string>{"http://a.test/", "http://b.test/"}));
  }
  VisitedAddresses again(file);
  EXPECT_EQ(again.Items(), (std::vector<std::string>{"http://a.test/", "http://b.test/"}));
  // There are 510 adds in all. The front is the last one, i = 509, and the oldest fall off the
  // back.
  for (std::size_t i = 0; i < VisitedAddresses::Kept + 10; ++i)
    again.Add("http://n.test/" + std::to_string(i));
  EXPECT_EQ(again.Items().size(), VisitedAddresses::Kept);
  EXPECT_EQ(again.Items().front(), "http://n.test/" + std::to_string(VisitedAddresses::Kept + 9));
}

}  // namespace
}  // namespace korvane::rules
