/*
 * Feeds AttributeNameCases markup with comments, scripts, quoted ">", stray "<" and unclosed
 * constructs. It checks which mixed-case names are recorded and with which spelling.
 */
#include "korvane/rules/attribute_case.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

TEST(AttributeNameCases, FirstMixedSpellingOfEachName) {
  const auto cases = AttributeNameCases(
      "<!DOCTYPE html><html><body onLoad=\"init()\">"
      "<!-- <span fakeName=1> -->"
      "<span id=movie_rating movieId=\"12\" data-x='a > b' FlashVars=x>"
      "<embed flashvars=y><b movieid=3 MOVIEID=4>"
      "<script>if (a<b) x = '<i Inside=1>';</script>"
      "text a<b c>d <p\nclass=x\nAlign=center/>");
  EXPECT_EQ(cases.at("onload"), "onLoad");
  // movieId is kept over the later MOVIEID because only the first mixed spelling counts, and plain
  // movieid records nothing.
  EXPECT_EQ(cases.at("movieid"), "movieId");
  EXPECT_EQ(cases.at("flashvars"), "FlashVars");
  EXPECT_EQ(cases.at("align"), "Align");
  EXPECT_EQ(cases.count("fakename"), 0u);  // inside a comment
  EXPECT_EQ(cases.count("id"), 0u);        // all lower case: nothing to restore
  EXPECT_EQ(cases.count("b"), 0u);
}

TEST(AttributeNameCases, UnclosedTagsAndQuotesEndQuietly) {
  EXPECT_EQ(AttributeNameCases("<a Href=\"x").at("href"), "Href");
  EXPECT_TRUE(AttributeNameCases("<").empty());
  EXPECT_TRUE(AttributeNameCases("<!-- never closed <a Href=1>").empty());
  // The stray "<i" restarts the scan there, so Cls is still found.
  EXPECT_EQ(AttributeNameCases("<a b='1' <i Cls=2>").at("cls"), "Cls");
}

}  // namespace
}  // namespace korvane::rules
