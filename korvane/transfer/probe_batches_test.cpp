/*
 * Checks that FormBatchKeys cuts record lines into batches of one, two, three and so on records,
 * with the last batch taking whatever remains. It also checks that each key reads back through
 * ParseBatchKey with its start, count and addresses, and that malformed keys, or keys whose count
 * exceeds the addresses they list, are refused.
 */
#include "korvane/transfer/probe_batches.h"

#include <gtest/gtest.h>

#include "korvane/links/media_link.h"

namespace korvane {
namespace {

// Builds n records, each LinkFieldCount lines long, with only the Address line and the Size line
// filled; record k's Size line holds k.
std::vector<std::string> Records(int n) {
  std::vector<std::string> lines;
  for (int k = 0; k < n; ++k) {
    std::vector<std::string> r(LinkFieldCount);
    r[FieldLine(0, LinkField::Address)] = "http://m.test/" + std::to_string(k);
    r[FieldLine(0, LinkField::Size)] = std::to_string(k);
    lines.insert(lines.end(), r.begin(), r.end());
  }
  return lines;
}

TEST(ProbeBatches, CutIntoGrowingBatchesTheLastTakingTheRest) {
  struct Case {
    int records;
    std::vector<std::pair<std::size_t, std::size_t>> batches;
  } cases[] = {{0, {}},
               {1, {{0, 1}}},
               {5, {{0, 1}, {1, 2}, {3, 2}}},
               {6, {{0, 1}, {1, 2}, {3, 3}}},
               {7, {{0, 1}, {1, 2}, {3, 3}, {6, 1}}},
               {10, {{0, 1}, {1, 2}, {3, 3}, {6, 4}}}};
  for (const auto& c : cases) {
    auto keys = FormBatchKeys(Records(c.records));
    ASSERT_EQ(keys.size(), c.batches.size()) << c.records;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto k = ParseBatchKey(keys[i]);
      ASSERT_TRUE(k);
      EXPECT_EQ(k->start, c.batches[i].first);
      EXPECT_EQ(k->count, c.batches[i].second);
      for (std::size_t j = 0; j < k->count; ++j)
        EXPECT_EQ(k->addresses[j], "http://m.test/" + std::to_string(k->start + j));
    }
  }
}

TEST(ProbeBatches, KeyText) {
  auto keys = FormBatchKeys(Records(3));
  // The key is the start, a comma, the count and '=', then each address followed by the separator,
  // including the last address.
  EXPECT_EQ(keys[1], "1,2=http://m.test/1@@#$%^&*(http://m.test/2@@#$%^&*(");
  // A start that is not a number, and a comma that comes after '=', both make the key unparseable.
  EXPECT_FALSE(ParseBatchKey("x,1=a"));
  EXPECT_FALSE(ParseBatchKey("1=2,a"));
}

TEST(ProbeBatches, AKeyNamingMoreAddressesThanItListsIsRefused) {
  const std::string sep(FieldSeparator);
  // Found by fuzzing: the count was trusted, so this one filled memory with empty addresses.
  EXPECT_FALSE(ParseBatchKey("1,18446744073709551615=http://m.test/1" + sep));
  // The count of 3 exceeds the two addresses listed, so the key is refused.
  EXPECT_FALSE(ParseBatchKey("0,3=a" + sep + "b" + sep));
  auto key = ParseBatchKey("0,2=a" + sep + "b");  // the last address may lack its separator
  ASSERT_TRUE(key);
  EXPECT_EQ(key->addresses, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace korvane
