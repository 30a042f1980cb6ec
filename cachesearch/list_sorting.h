#pragma once
// How a listing of cache files sorts when a column's header is clicked: each column sorts by a
// named key, the first click descending and every further click the other way round; by time
// the newest come first whatever the way.
#include <cstddef>
#include <vector>

namespace cachesearch {

enum class SortKey { None, Name, Time, Type, Size };

struct SortOrder {
  SortKey key = SortKey::None;
  bool descending = false;
};

class ColumnSorting {
 public:
  // The key of each column, in column order.
  explicit ColumnSorting(std::vector<SortKey> columnKeys);

  // The order a click on column asks for; None for a column without a key or out of range.
  SortOrder Click(std::size_t column);

 private:
  std::vector<SortKey> keys_;
  std::vector<bool> descending_;  // the way the last click on each column sorted
};

}  // namespace cachesearch
