// Titles for reported media, by the service of the page the user is looking at.
#include "korvane/analysis/extractors/media_title.h"

#include "common/text.h"
#include "korvane/analysis/page_analysis.h"

namespace korvane {

std::string MediaTitle(PageAnalysis& page, std::string_view address) {
  const std::string pageTitle = page.Page().DocumentTitle();
  for (const Service* service : page.Services().titleRules)
    if (service->title && SiteMatches(service->label, page.CurrentPageAddress))
      return service->title(page, address, pageTitle);
  return pageTitle;
}

}  // namespace korvane
