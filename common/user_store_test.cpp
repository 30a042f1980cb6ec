/*
 * Checks the scrambling helpers and the user store: scrambling round-trips every byte and follows
 * the key-character rule, registry values read back through the store with missing or empty ones
 * as "0", raw values keep their surrounding quotes, and the [Store] ScrambleKey setting decides
 * how later values are written.
 */
#include "common/user_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/test_folder.h"

namespace korvane {
namespace {

TEST(Scramble, RoundTripsEveryByteAndWrapsTheKey) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Covering all 256 byte values means some sums pass 255, so this also checks the wrap modulo
  // 256.
  EXPECT_EQ(UnscrambleValue(ScrambleValue(all, "418273"), "418273"), all);
  EXPECT_EQ(ScrambleValue(""), "");
  // Byte p gets key digit (p + 1) mod 6: "1827341" for seven zero-code bytes.
  std::string zeros(7, '\0');
  EXPECT_EQ(ScrambleValue(zeros, "418273"), "1827341");
  // Each byte gains the key character's code, not its digit value: with "000000" each gains 48, so
  // '7' (55) becomes 'g' (103) and '3' (51) becomes 'c' (99).
  EXPECT_EQ(ScrambleValue("70003", "000000"), std::string("g```c"));
}

TEST(UserStore, ValuesRoundTripScrambledOnDiskAndMissingOrEmptyReadsZero) {
  TestFolder dir;
  UserStore store(dir / "cfg/user.ini");
  EXPECT_EQ(ReadRegistryValue(store, "vkml"), "0");
  ASSERT_TRUE(WriteRegistryValue(store, "ver", "70003"));
  ASSERT_TRUE(WriteRegistryValue(store, "tmpurl", "http://vk.test/a b=ц\r\n%"));
  ASSERT_TRUE(WriteRegistryValue(store, "empty", ""));
  // Asked for as "VER", so names must match whatever their case.
  EXPECT_EQ(ReadRegistryValue(store, "VER"), "70003");
  EXPECT_EQ(ReadRegistryValue(store, "tmpurl"), "http://vk.test/a b=ц\r\n%");
  EXPECT_EQ(ReadRegistryValue(store, "empty"), "0");
  // No [Store] ScrambleKey is set yet, so the raw value uses DefaultScrambleKey.
  EXPECT_EQ(store.ReadRaw("ver"), ScrambleValue("70003"));

  struct stat st {};
  ASSERT_EQ(stat(store.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(UserStore, QuotesAroundAStoredValueSurvive) {
  // INI values lose one pair of surrounding quotes when read; stored values must not.
  TestFolder dir;
  UserStore store(dir / "user.ini");
  // Unbalanced and mixed quote shapes too, not only matching pairs.
  for (std::string raw : {"\"x\"", "'y'", "\"", "''", "\"a'"}) {
    ASSERT_TRUE(store.WriteRaw("q", raw));
    EXPECT_EQ(store.ReadRaw("q"), raw);
  }
  ASSERT_TRUE(WriteRegistryValue(store, "tmpurl", "\"quoted\""));
  EXPECT_EQ(ReadRegistryValue(store, "tmpurl"), "\"quoted\"");
}

TEST(UserStore, ScrambleKeyIsASettingWithTheBuiltInDefault) {
  TestFolder dir;
  UserStore store(dir / "user.ini");
  EXPECT_EQ(store.ScrambleKey(), DefaultScrambleKey);
  // Written through a separate IniFile on the same path; the store is expected to see it on its
  // next call.
  IniFile(dir / "user.ini").WriteString("Store", "ScrambleKey", "123456");
  WriteRegistryValue(store, "ver", "70003");
  EXPECT_EQ(store.ReadRaw("ver"), ScrambleValue("70003", "123456"));
  EXPECT_EQ(ReadRegistryValue(store, "ver"), "70003");
  // Not six digits, so the default applies again.
  IniFile(dir / "user.ini").WriteString("Store", "ScrambleKey", "12x");
  EXPECT_EQ(store.ScrambleKey(), DefaultScrambleKey);
}

}  // namespace
}  // namespace korvane
