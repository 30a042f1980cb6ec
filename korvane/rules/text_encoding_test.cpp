#include "korvane/rules/text_encoding.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

TEST(ToUtf8, ConvertsThePagesCharacterSet) {
  struct Case {
    const char* bytes;
    const char* charset;
    const char* utf8;
  } cases[] = {
      {"\xcf\xf0\xe8\xe2\xe5\xf2", "windows-1251", "Привет"},
      {"\xcf\xf0\xe8\xe2\xe5\xf2", "WINDOWS-1251", "Привет"},
      {"caf\xe9", "ISO-8859-1", "café"},
      {"Привет", "UTF-8", "Привет"},
      {"Привет", "", "Привет"},
      {"a\xff"
       "b",
       "utf-8",
       "a\xEF\xBF\xBD"
       "b"},                                            // invalid byte replaced
      {"\xd0", "UTF-8", "\xEF\xBF\xBD"},                // cut-off sequence
      {"ok\xcf", "no-such-charset", "ok\xEF\xBF\xBD"},  // unknown name: as UTF-8
      {"a\x98z", "windows-1251", "a\xEF\xBF\xBDz"},     // 0x98 has no character in 1251
      // A name iconv takes for UTF-8 though it is not quite that; a code beyond U+10FFFF.
      {"\xf4\xb7\xb7\x95\xb5", "utf-8\x95\x95\x95\x15\x95\xf4\xa9\x85\x95",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(c.bytes, c.charset), c.utf8) << c.bytes << " " << c.charset;
}

}  // namespace
}  // namespace korvane::rules
