#include "korvane/rules/service_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

// Flattens each entry so that a failing comparison prints every field of every entry at once.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& e : ParseServiceList(text))
    out.push_back(std::to_string(e.group) + "|" + e.caption + "|" + e.address +
                  (e.Separator() ? "|sep" : ""));
  return out;
}

TEST(ServiceList, GroupsCaptionsAndAddresses) {
  const std::string text =
      "; comment http://not.an.entry\r\n"
      "Google  http://www.google.ru/ \r\n"
      " Secure\thttps://example.org/a?b=http://c \r\n"
      "Mixed https://one/ then http://two/\r\n"
      "\r\n"
      "\r\n"  // two empty lines: one group stays empty
      "- http://-\r\n"
      "Caption only http://-\n"
      "ya.ru\n"
      "\n"
      "G3 http://3\r"
      "\r"
      "G4 http://4\n\nG5 http://5\n\nG6 http://6\n\n\nG8 http://8";
  EXPECT_EQ(Lines(text), (std::vector<std::string>{
                             "0|Google|http://www.google.ru/",
                             "0|Secure|https://example.org/a?b=http://c",
                             "0|Mixed|https://one/ then http://two/",
                             "2|-|http://-|sep",
                             "2|Caption only|http://-",
                             "2|ya.ru|http://ya.ru",
                             "3|G3|http://3",
                             "4|G4|http://4",
                             "5|G5|http://5",
                             "6|G6|http://6",
                             "8|G8|http://8",
                         }));
  const auto choices = ServicePageChoices(ParseServiceList(text));
  EXPECT_EQ(choices.size(), 9u);
  EXPECT_EQ(choices[3], "http://ya.ru");
}

// An old single-byte file and a UTF-8 file with a BOM must give the same entry. An empty text
// gives no entries.
TEST(ServiceList, OldFilesInWindows1251AndMissingFiles) {
  // "Видео http://v/" in Windows-1251, and with a UTF-8 BOM.
  EXPECT_EQ(Lines("\xC2\xE8\xE4\xE5\xEE http://v/"), (std::vector<std::string>{"0|Видео|http://v/"}));
  EXPECT_EQ(Lines("\xEF\xBB\xBFВидео http://v/\n"), (std::vector<std::string>{"0|Видео|http://v/"}));
  EXPECT_TRUE(Lines("").empty());
  TestFolder dir;
  // A missing file gives an empty result, not an empty list.
  EXPECT_FALSE(LoadServiceList(dir / "missing.ini"));
  ASSERT_TRUE(WriteFileAtomic(dir / "slist.ini", "A http://a\n"));
  ASSERT_TRUE(LoadServiceList(dir / "slist.ini"));
  EXPECT_EQ(LoadServiceList(dir / "slist.ini")->size(), 1u);
}

}  // namespace
}  // namespace korvane::rules
