/*
 * Checks the shell helpers on edge inputs: empty and mark-only texts, version strings too short or
 * too long, sizes below the minimum, negative frame margins, and user agents without a readable
 * version.
 */
#include "korvane/rules/shell_values.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

TEST(ExpandLineMarks, PiecesEndedByTheMarkBecomeLines) {
  EXPECT_EQ(ExpandLineMarks("one___two___"), "one\r\ntwo");
  EXPECT_EQ(ExpandLineMarks("one___two___dropped"), "one\r\ntwo");
  EXPECT_EQ(ExpandLineMarks("no mark at all"), "");
  // Two marks with nothing before them give two empty lines joined by one CR LF.
  EXPECT_EQ(ExpandLineMarks("______"), "\r\n");
  EXPECT_EQ(ExpandLineMarks(""), "");
}

TEST(AboutVersionLine, MajorMinorAndThirdPart) {
  EXPECT_EQ(AboutVersionLine("70003"), "Korvane v7.0.3");
  // A zero third part is left out, so "70100" shows two parts.
  EXPECT_EQ(AboutVersionLine("70100"), "Korvane v7.1");
  EXPECT_EQ(AboutVersionLine("123456"), "Korvane v12.34.56");
  // "0" and "7000" are numbers but too short. The twenty-digit text is over nine characters, so it
  // is not parsed at all.
  for (const char* bad : {"0", "7000", "7000a", "", "99999999999999999999"})
    EXPECT_EQ(AboutVersionLine(bad), "Korvane v?") << bad;
}

TEST(RestoredWindowSize, AppliesTheMinimum) {
  EXPECT_EQ(RestoredWindowSize(300, 630).width, 400);
  EXPECT_EQ(RestoredWindowSize(840, 630).width, 840);
  // A negative stored side is raised to the minimum like any other small value.
  EXPECT_EQ(RestoredWindowSize(840, -5).height, 400);
  EXPECT_EQ(RestoredWindowSize(1500, 401).height, 401);
}

TEST(FrameExtraSize, NothingUntilTheFrameIsKnown) {
  struct Case {
    int left, top, right, bottom, width, height;
  };
  // One negative margin is enough to give zero for both width and height, even when the rest are
  // zero.
  for (const Case& c : {Case{1, 24, 1, 1, 2, 25}, Case{0, 19, 0, 0, 0, 19}, Case{0, 0, 0, 0, 0, 0},
                        // openbox reparenting a 700 by 500 window gave margins summing to -699, -499
                        Case{-1, -20, -698, -479, 0, 0}, Case{0, -1, 0, 0, 0, 0}}) {
    const WindowSize extra = FrameExtraSize(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(extra.width, c.width) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    EXPECT_EQ(extra.height, c.height) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
  }
}

TEST(EngineMajorVersion, FromTheUserAgent) {
  EXPECT_EQ(EngineMajorVersion("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                               "QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36"),
            102);
  // Reading stops at the first non-digit, so "7.1" gives 7. That version still needs the warning,
  // which switches off at 8.
  EXPECT_EQ(EngineMajorVersion("Mozilla/5.0 Chrome/7.1"), 7);
  EXPECT_EQ(EngineMajorVersion("Mozilla/5.0"), 0);
  EXPECT_EQ(EngineMajorVersion("Chrome/x"), 0);
  EXPECT_TRUE(EngineWarningNeeded(7));
  EXPECT_FALSE(EngineWarningNeeded(8));
}

}  // namespace
}  // namespace korvane::rules
