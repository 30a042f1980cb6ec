#include "korvane/analysis/extractors/marker_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/text.h"

namespace korvane {
namespace {

// The remembered occurrences must never change a result: every answer is compared, view for
// view (same place in the page, same length), with the plain primitives, over walks that move
// forward as row walks do and jump back and forth as the steps inside a row do.
TEST(MarkerScan, SameViewsAsThePlainPrimitives) {
  const std::string pieces[] = {"ab", "a", "b", " ", "  ", "\r\n", "<", ">", "\"", "\">", "</a>", "x"};
  const std::string_view markers[] = {"a", "ab", "b a", "\">", "</a>", "<", "\"", " ", "zz", "a\r\n"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::string page;
    const auto parts = rng() % 80;
    for (std::size_t i = 0; i < parts; ++i) page += pieces[rng() % std::size(pieces)];
    MarkerScan scan(page);
    std::string_view text = page;
    for (int step = 0; step < 200; ++step) {
      const std::string_view m = markers[rng() % std::size(markers)];
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " marker '" +
                   std::string(m) + "' text at " + std::to_string(text.data() - page.data()));
      std::string_view expected, got;
      switch (rng() % 5) {
        case 0:
          expected = TextAfter(text, m);
          got = scan.After(text, m);
          break;
        case 1:
          expected = TextBefore(text, m);
          got = scan.Before(text, m);
          break;
        case 2:
          expected = TextAfterOr(text, m, {});
          got = scan.AfterOr(text, m, {});
          break;
        case 3:
          expected = TextBeforeOr(text, m, {});
          got = scan.BeforeOr(text, m, {});
          break;
        default:
          EXPECT_EQ(scan.Contains(text, m), text.find(m) != std::string_view::npos);
          continue;
      }
      ASSERT_EQ(got.size(), expected.size());
      if (!expected.empty()) {
        ASSERT_EQ(got.data(), expected.data());
      }
      switch (rng() % 4) {
        case 0:
          text = expected;
          break;  // walk on with the result
        case 1:
          text = TextAfter(text, m);
          break;   // advance past the marker
        case 2: {  // any view of the page
          const std::size_t from = rng() % (page.size() + 1);
          text = std::string_view(page).substr(from, rng() % (page.size() - from + 1));
          break;
        }
        default:
          break;
      }
    }
  }
}

TEST(MarkerScan, ViewsFromElsewhereAreSearchedPlainly) {
  const std::string page = "a\">b";
  MarkerScan scan(page);
  const std::string other = " x\">y ";
  EXPECT_EQ(scan.After(other, "\">"), "y");
  EXPECT_EQ(scan.Before(other, "\">"), "x");
  EXPECT_EQ(scan.AfterOr({}, "\">", "none"), "none");
}

}  // namespace
}  // namespace korvane
