/*
 * Turns header clicks into sort orders, remembering per column which way its last click sorted.
 */
#include "cachesearch/list_sorting.h"

#include <utility>

namespace cachesearch {

ColumnSorting::ColumnSorting(std::vector<SortKey> columnKeys)
    : keys_(std::move(columnKeys)), descending_(keys_.size(), false) {}

SortOrder ColumnSorting::Click(std::size_t column) {
  // Such a click changes no state and returns the default order.
  if (column >= keys_.size() || keys_[column] == SortKey::None) return {};
  descending_[column] = !descending_[column];
  return {keys_[column], keys_[column] == SortKey::Time || descending_[column]};
}

}  // namespace cachesearch
