#pragma once
// New entries for the page the user is on replace those of a page they have left, unless the
// left page's service keeps them.
#include <string_view>

#include "korvane/analysis/service.h"
#include "korvane/links/link_store.h"

namespace korvane {

// Clears the store when its entries were found on a page other than currentPage whose service
// does not keep them; the store's first entry tells the page.
void DropEntriesOfLeftPage(const ServiceTables& services, LinkStore& store, std::string_view currentPage);

}  // namespace korvane
