#include "korvane/analysis/service.h"

#include "common/text.h"

namespace korvane {

const MarkerRow* RowNamed(const Service& service, std::string_view name) {
  for (const MarkerRow* row : service.rows)
    if (row->name == name) return row;
  return nullptr;
}

// A service that is in none of these tables never takes a page by its address.
bool PageOfServiceWith(const ServiceTables& services, bool Service::*flag, std::string_view address) {
  for (const auto& table : {services.siteTimers, services.documentWalkers, services.titleRules})
    for (const Service* service : table)
      if (service->*flag && SiteMatches(service->label, address)) return true;
  return false;
}

}  // namespace korvane
