/*
 * Only the store's first entry is consulted. When that entry's page is not the current page and
 * its service does not keep entries, the whole store is cleared.
 */
#include "korvane/analysis/left_page_entries.h"

namespace korvane {

void DropEntriesOfLeftPage(const ServiceTables& services, LinkStore& store, std::string_view currentPage) {
  if (store.RecordCount() == 0) return;
  const std::string& first = store.Field(0, LinkField::PageAddress);
  if (first != currentPage && !PageOfServiceWith(services, &Service::keepsEntriesOfLeftPage, first))
    store.Clear();
}

}  // namespace korvane
