/*
 * Checks that CleanFileName keeps UTF-8 text while dropping forbidden and control characters, and
 * that FitFileName cuts stems only between characters.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(CleanFileName, DropsForbiddenCharacters) {
  EXPECT_EQ(CleanFileName("a\"b*c/d:e<f>g?h\\i|j"), "abcdefghij");
  EXPECT_EQ(CleanFileName("Песня - Исполнитель (2010)"), "Песня - Исполнитель (2010)");
  EXPECT_EQ(CleanFileName("two\r\nlines\t"), "twolines");
}

TEST(FitFileName, CutsAtACharacterAndKeepsAStemOfAnyBytes) {
  // 258 bytes exceed 255; room 251 falls inside the first я, so the stem backs off to 250 bytes.
  EXPECT_EQ(FitFileName(std::string(250, 'y') + "яя", ".mp3"), std::string(250, 'y') + ".mp3");
  EXPECT_EQ(FitFileName("abcdef", ".x", 5), "abc.x");
  EXPECT_EQ(FitFileName(std::string(249, 'y') + "яя", ".mp3", 250), std::string(246, 'y') + ".mp3");
  // Continuation bytes only (not UTF-8): the name still has a stem.
  EXPECT_EQ(FitFileName(std::string(300, '\x80'), ""), std::string(252, '\x80'));
}

}  // namespace
}  // namespace korvane
