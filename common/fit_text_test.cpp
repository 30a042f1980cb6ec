#include "common/fit_text.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Every character 10 pixels wide, except "W" (30) and "." and "," (2).
int Width(std::string_view s) {
  int w = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) == 0x80) continue;
    w += c == 'W' ? 30 : (c == '.' || c == ',') ? 2 : 10;
  }
  return w;
}

TEST(FitTextToWidth, CutsWholeCharactersAndMarksTheCut) {
  const struct {
    std::string text;
    int width;
    std::string want;
  } cases[] = {
      {"short", 51, "short"},
      {"abcdefgh", 50, "abcd..."},  // 40 + 6 fits 50
      {"abcdefgh", 80, "abcdefg..."},
      {"яблоко", 36, "ябл..."},  // two-byte letters are never split
      {"ab", 15, "a..."},        // one letter left that is narrower: it keeps its dots
      {"ab", 10, ""},            // not even one letter fits
      {"Wb", 25, ""},
      {"W", 20, ".........."},  // a wide single letter turns into 15 dots, then is cut
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitTextToWidth(c.text, c.width, Width), c.want) << c.text << " " << c.width;
}

}  // namespace
}  // namespace korvane
