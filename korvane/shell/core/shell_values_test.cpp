/*
 * Checks the shell value helpers against worked inputs, including the inputs where each one falls
 * back.
 */
#include "korvane/shell/core/shell_values.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

TEST(ExpandLineMarks, PiecesEndedByTheMarkBecomeLines) {
  // Each piece ends at a "___" and the pieces are joined by \r\n, with none after the last. Text
  // after the final mark is dropped, so no mark gives an empty result and two bare marks give a
  // single \r\n.
  EXPECT_EQ(ExpandLineMarks("one___two___"), "one\r\ntwo");
  EXPECT_EQ(ExpandLineMarks("one___two___dropped"), "one\r\ntwo");
  EXPECT_EQ(ExpandLineMarks("no mark at all"), "");
  EXPECT_EQ(ExpandLineMarks("______"), "\r\n");
  EXPECT_EQ(ExpandLineMarks(""), "");
}

TEST(AboutVersionLine, MajorMinorAndThirdPart) {
  // The last two digits are the third part, the two before them the minor part and the rest the
  // major part. A zero third part is left off, so 70100 gives v7.1.
  EXPECT_EQ(AboutVersionLine("70003"), "Korvane v7.0.3");
  EXPECT_EQ(AboutVersionLine("70100"), "Korvane v7.1");
  EXPECT_EQ(AboutVersionLine("123456"), "Korvane v12.34.56");
  for (const char* bad : {"0", "7000", "7000a", "", "99999999999999999999"})
    EXPECT_EQ(AboutVersionLine(bad), "Korvane v?") << bad;
}

TEST(RestoredWindowSize, AppliesTheMinimum) {
  // Width and height each have a minimum of 400, and any value at or above it is kept.
  EXPECT_EQ(RestoredWindowSize(300, 630).width, 400);
  EXPECT_EQ(RestoredWindowSize(840, 630).width, 840);
  EXPECT_EQ(RestoredWindowSize(840, -5).height, 400);
  EXPECT_EQ(RestoredWindowSize(1500, 401).height, 401);
}

TEST(EngineMajorVersion, FromTheUserAgent) {
  EXPECT_EQ(EngineMajorVersion("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                               "QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36"),
            102);
  // The major number is the digits after "Chrome/". It is 0 when that token is missing or no digit
  // follows it.
  EXPECT_EQ(EngineMajorVersion("Mozilla/5.0 Chrome/7.1"), 7);
  EXPECT_EQ(EngineMajorVersion("Mozilla/5.0"), 0);
  EXPECT_EQ(EngineMajorVersion("Chrome/x"), 0);
  EXPECT_TRUE(EngineWarningNeeded(7));
  EXPECT_FALSE(EngineWarningNeeded(8));
}

}  // namespace
}  // namespace korvane::shell
