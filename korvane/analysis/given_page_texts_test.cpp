/*
 * Table tests for the two helpers. SourceLinesOf is checked on every kind of line ending and on
 * empty input. DivIdsOf is checked on letter case, quoting, near-miss tag and attribute names, and
 * tags cut off at the text's end.
 */
#include "korvane/analysis/given_page_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(SourceLinesOf, EveryLineEndsInCrLf) {
  struct Case {
    std::string source, lines;
  } cases[] = {
      {"", ""},
      {"one", "one\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},
      {"a\rb\r\n\r\nc", "a\r\nb\r\n\r\nc\r\n"},  // a lone CR ends a line; an empty line stays
      {"\n", "\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SourceLinesOf(c.source), c.lines) << c.source;
}

// The fourth case puts ">" inside quoted values. TagEnd passes over the one in title, and IdOfTag
// keeps the one in the id's value, so "n>t" comes back whole.
TEST(DivIdsOf, IdsOfEveryDivInOrder) {
  using Ids = std::vector<std::string>;
  struct Case {
    std::string markup;
    Ids ids;
  } cases[] = {
      {"<DIV id=bad_browser>x</DIV><div class=\"a\" id=\"two\"></div>", {"bad_browser", "two"}},
      {"<DIV class=x><DIV ID='q'><div>", {"", "q", ""}},
      {"<DIVIDER id=a><di id=b><DIV data-id=c>", {""}},  // only whole DIV names, only id itself
      {"<DIV title=\"a > b\" id=late>x<DIV id = 'n>t'>", {"late", "n>t"}},
      {"<DIV id=", {""}},
      {"<DIV", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(DivIdsOf(c.markup), c.ids) << c.markup;
}

}  // namespace
}  // namespace korvane
