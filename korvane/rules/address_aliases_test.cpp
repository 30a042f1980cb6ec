/*
 * Checks the seven alias rows in both directions, then the translation rules. Only the first
 * matching row applies, it replaces every occurrence of its form, and the match test ignores case
 * while the replacement does not.
 */
#include "korvane/rules/address_aliases.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

struct AliasCase {
  const char* navigation;
  const char* display;
};

TEST(AddressAliases, EveryRowTranslatesBothWays) {
  // The text after each form shows that only the form itself is replaced. The last row's display
  // form ends in "?", so "id=" disappears from "photos.php?id=12".
  const AliasCase cases[] = {
      {"http://vkontakte.ru/gsearch.php?section=video", "http://vkontakte.ru/video/find.php"},
      {"http://vkontakte.ru/gsearch.php?section=audio&q=x", "http://vkontakte.ru/audio/find.php&q=x"},
      {"http://vkontakte.ru/video.php?id=5&z=1", "http://vkontakte.ru/vfind.php?id=5&z=1"},
      {"http://vkontakte.ru/audio.php", "http://vkontakte.ru/afind.php"},
      {"http://video.mail.ru/", "http://my.mail.ru/video"},
      {"http://my.mail.ru/my/audio-top", "http://my.mail.ru/audio"},
      {"http://vkontakte.ru/photos.php?id=12", "http://vkontakte.ru/albums.php?12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToDisplayAddress(c.navigation), c.display) << c.navigation;
    EXPECT_EQ(ToNavigationAddress(c.display), c.navigation) << c.display;
  }
}

TEST(AddressAliases, FirstMatchingRowOnlyAndEveryOccurrence) {
  // Rows 1 and 3 both match; only row 1 is applied.
  EXPECT_EQ(ToDisplayAddress("http://vkontakte.ru/gsearch.php?section=video#http://vkontakte.ru/video.php"),
            "http://vkontakte.ru/video/find.php#http://vkontakte.ru/video.php");
  // Inside the one applied row every occurrence is replaced, so both video.php forms become
  // vfind.php.
  EXPECT_EQ(ToDisplayAddress("http://vkontakte.ru/video.php?u=http://vkontakte.ru/video.php"),
            "http://vkontakte.ru/vfind.php?u=http://vkontakte.ru/vfind.php");
}

TEST(AddressAliases, CapitalisedMatchPassesTheTestButStaysUnchanged) {
  // Lower-casing lets row 3 match, but the upper-case text holds no exact lower-case form, so the
  // replacement finds nothing.
  EXPECT_EQ(ToDisplayAddress("HTTP://VKONTAKTE.RU/VIDEO.PHP"), "HTTP://VKONTAKTE.RU/VIDEO.PHP");
  // ...and stops the search: row 4 would match the rest, but row 3 was the first match.
  EXPECT_EQ(ToDisplayAddress("HTTP://VKONTAKTE.RU/VIDEO.PHP http://vkontakte.ru/audio.php"),
            "HTTP://VKONTAKTE.RU/VIDEO.PHP http://vkontakte.ru/audio.php");
  EXPECT_EQ(ToDisplayAddress("http://example.test/"), "http://example.test/");
  // With no matching row the input comes back as given, and empty stays empty.
  EXPECT_EQ(ToNavigationAddress(""), "");
}

}  // namespace
}  // namespace korvane::rules
