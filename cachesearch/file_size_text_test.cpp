/*
 * Checks FormatFileSize against a table of byte counts, using the default units and a comma. The
 * table covers each range boundary, rounding that adds a digit, sizes past 32 bits and the empty
 * text at 2^40. A last case passes its own units and a dot.
 */
#include "cachesearch/file_size_text.h"

#include <gtest/gtest.h>

namespace cachesearch {
namespace {

TEST(FormatFileSize, Table) {
  const SizeUnits units;
  const struct {
    std::int64_t n;
    std::string want;
  } cases[] = {
      {0, "0"},
      {-5, "-5"},
      {1, "1"},
      {1023, "1023"},
      {1024, "1 Кб"},
      {999999, "976 Кб"},
      {1000000, "1,00 М"},
      {1048575, "1,00 М"},
      {1048576, "1,00 М"},
      {1572864, "1,50 М"},  // 1.5
      {static_cast<std::int64_t>(12.345 * 1048576), "12,3 М"},
      {static_cast<std::int64_t>(123.4 * 1048576), "123 М"},
      {static_cast<std::int64_t>(1.006 * 1048576), "1,01 М"},  // rounded to two decimals
      {static_cast<std::int64_t>(9.999 * 1048576), "10,0 М"},  // rounding adds a digit
      {(std::int64_t{1} << 30) - 1, "1024 М"},
      {std::int64_t{1} << 30, "1,00 Гб"},
      {std::int64_t{5} << 31, "10,0 Гб"},  // past 4 GiB: 64-bit sizes
      {(std::int64_t{1} << 40) - 1, "1024 Гб"},
      {std::int64_t{1} << 40, ""},
  };
  // The streamed n names the failing row, since several rows give the same expected text.
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.n, units, ","), c.want) << c.n;
  // The units and separator come only from the arguments, so "1.50 MB" follows directly from them.
  EXPECT_EQ(FormatFileSize(1572864, {"KB", "MB", "GB"}, "."), "1.50 MB");
}

}  // namespace
}  // namespace cachesearch
