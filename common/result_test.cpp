/*
 * Tests that a Result holds either a value or a Failure reason, that Result<void> reports only
 * success or its reason, and that a move-only value can be moved out of one.
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

Result<int> Half(int n) {
  // An odd n gives a Failure whose reason names the number, so 7 gives "7 is odd"; an even n
  // converts to the value, so 8 gives 4.
  if (n % 2 != 0) return Failure(std::to_string(n) + " is odd");
  return n / 2;
}

Result<void> Check(bool fine) {
  if (!fine) return Failure("not fine");
  return {};
}

TEST(Result, HoldsTheValueOrTheReason) {
  const Result<int> half = Half(8);
  ASSERT_TRUE(half);
  EXPECT_EQ(*half, 4);
  const Result<int> odd = Half(7);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error(), "7 is odd");
}

TEST(Result, VoidSaysOnlyWhetherItWorked) {
  EXPECT_TRUE(Check(true));
  const Result<void> failed = Check(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "not fine");
}

TEST(Result, MovesOutAValueThatCannotBeCopied) {
  Result<std::unique_ptr<int>> made = std::make_unique<int>(3);
  std::unique_ptr<int> taken = *std::move(made);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 3);
}

// A Result of a string: a value and a reason are told apart by construction, never by content.
TEST(Result, AStringValueIsNotTakenForAReason) {
  const Result<std::string> empty = std::string();
  EXPECT_TRUE(empty);
  const Result<std::string> failed = Failure("");
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace korvane
