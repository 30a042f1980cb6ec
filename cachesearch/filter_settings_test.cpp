/*
 * Tests reading [Filter] from a missing and a malformed file, a write-then-read round trip, and
 * DeriveFilter over a table of settings. It also checks the rule that an out-of-range index or a
 * non-numeric box leaves the filter's earlier values in place.
 */
#include "cachesearch/filter_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

TEST(FilterSettings, MissingAndMalformedValuesReadAsDefaults) {
  korvane::TestFolder folder;
  korvane::IniFile stt(folder / "stt.ini");
  FilterSettings s = ReadFilterSettings(stt);
  EXPECT_EQ(s.kindIndex, 2);
  EXPECT_EQ(s.sizeIndex, 4);
  EXPECT_EQ(s.sizeText, "1000");
  EXPECT_EQ(s.ageIndex, 2);
  EXPECT_EQ(s.ageText, "60");
  // "x", "0x1" and "12k" are not whole numbers and read as defaults; "didx=0" is kept and "+5"
  // reads as "5".
  std::ofstream(folder / "stt.ini") << "[Filter]\nfilter=x\nsidx=0x1\nsize=12k\ndidx=0\ndate=+5\n";
  s = ReadFilterSettings(stt);
  EXPECT_EQ(s.kindIndex, 2);
  EXPECT_EQ(s.sizeIndex, 4);
  EXPECT_EQ(s.sizeText, "1000");
  EXPECT_EQ(s.ageIndex, 0);
  EXPECT_EQ(s.ageText, "5");

  // Aggregate order is kindIndex, sizeIndex, sizeText, ageIndex, ageText.
  ASSERT_TRUE(WriteFilterSettings(stt, {3, 1, "250", 1, "7"}));
  s = ReadFilterSettings(stt);
  EXPECT_EQ(s.kindIndex, 3);
  EXPECT_EQ(s.sizeText, "250");
  EXPECT_EQ(s.ageText, "7");
}

TEST(FilterSettings, DerivedFilter) {
  // The expected modes, limits and kinds after DeriveFilter; kilobyte and minute boxes are scaled,
  // so "10" becomes 10240 and "2" becomes 120.
  struct Case {
    FilterSettings in;
    int sizeMode;
    std::int64_t sizeLimit;
    int ageMode;
    std::int64_t ageSeconds;
    std::string kinds;
  } cases[] = {
      {{}, 0, 0, 0, kAnyAgeSeconds, "mp4;flv;mpg;avi;wma;wmv;mov;mp3;"},
      {{0, 0, "10", 0, "60"}, 1, 10240, 1, 3600, "mp3;"},
      {{3, 1, "10", 1, "2"}, -1, 10240, -1, 120, "jpg;png;gif;bmp;ico;cur;swf;"},
      {{4, 2, "10", 2, "2"}, 1, kOneMegabyte, 0, kAnyAgeSeconds, "*"},  // the greyed box is ignored
      {{-1, 3, "0", 2, "2"}, -1, kOneMegabyte, 0, kAnyAgeSeconds, "mp4;flv;mpg;avi;wma;wmv;mov;mp3;"},
  };
  for (const Case& c : cases) {
    CacheFilter f;
    ASSERT_TRUE(DeriveFilter(c.in, f));
    EXPECT_EQ(f.sizeMode, c.sizeMode);
    EXPECT_EQ(f.sizeLimit, c.sizeLimit);
    EXPECT_EQ(f.ageMode, c.ageMode);
    EXPECT_EQ(f.ageSeconds, c.ageSeconds);
    EXPECT_EQ(f.kinds, c.kinds);
  }
  // An index outside its list keeps the mode; a box that is not a number changes nothing.
  CacheFilter f;
  // Size index 9 is outside the list, so this preset mode stays and the limit uses the box: 5 *
  // 1024 = 5120.
  f.sizeMode = -1;
  ASSERT_TRUE(DeriveFilter({2, 9, "5", 2, "1"}, f));
  EXPECT_EQ(f.sizeMode, -1);
  EXPECT_EQ(f.sizeLimit, 5120);
  // The empty size box fails, and the limit and kinds from the previous call survive.
  EXPECT_FALSE(DeriveFilter({0, 0, "", 0, "1"}, f));
  EXPECT_EQ(f.sizeLimit, 5120);
  EXPECT_EQ(f.kinds, "mp4;flv;mpg;avi;wma;wmv;mov;mp3;");
}

}  // namespace
}  // namespace cachesearch
