#include "common/file_names.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(CleanFileName, DropsForbiddenCharacters) {
  EXPECT_EQ(CleanFileName("a\"b*c/d:e<f>g?h\\i|j"), "abcdefghij");
  EXPECT_EQ(CleanFileName("Песня - Исполнитель (2010)"), "Песня - Исполнитель (2010)");
  EXPECT_EQ(CleanFileName("two\r\nlines\t"), "twolines");
}

}  // namespace
}  // namespace korvane
