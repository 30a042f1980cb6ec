/*
 * Checks ColumnSorting's click rules against a table of click sequences, each click giving the key
 * and way it must return.
 */
#include "cachesearch/list_sorting.h"

#include <gtest/gtest.h>

#include <vector>

namespace cachesearch {
namespace {

struct Click {
  std::size_t column;
  SortKey key;
  bool descending;
};

struct Case {
  const char* name;
  std::vector<Click> clicks;  // in order, on one sorting
};

TEST(ColumnSorting, ClicksTurnEachColumnRoundOnItsOwn) {
  using enum SortKey;
  // The interleaved case shows that clicking column 2 leaves column 3's way untouched.
  const Case cases[] = {
      {"first click descends, the next ascends", {{0, Name, true}, {0, Name, false}, {0, Name, true}}},
      {"by size alike", {{3, Size, true}, {3, Size, false}}},
      {"each column keeps its own way", {{3, Size, true}, {2, Type, true}, {3, Size, false}, {2, Type, false}}},
      {"time is always newest first", {{1, Time, true}, {1, Time, true}, {1, Time, true}}},
      {"a column without a key sorts nothing", {{4, None, false}, {4, None, false}, {0, Name, true}}},
      {"out of range sorts nothing", {{6, None, false}, {99, None, false}}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh sorting, so no case inherits another's ways; columns 4 and 5 have no
    // key, and 6 and beyond are out of range.
    ColumnSorting sorting({Name, Time, Type, Size, None, None});
    for (std::size_t i = 0; i < c.clicks.size(); ++i) {
      const SortOrder order = sorting.Click(c.clicks[i].column);
      EXPECT_EQ(order.key, c.clicks[i].key) << c.name << ", click " << i;
      EXPECT_EQ(order.descending, c.clicks[i].descending) << c.name << ", click " << i;
    }
  }
}

}  // namespace
}  // namespace cachesearch
