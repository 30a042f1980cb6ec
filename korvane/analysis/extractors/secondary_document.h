#pragma once
// The two halves of an extractor that needs a secondary document: the request, and the test
// that a loaded document is the one the current page asked for.
#include <string>
#include <string_view>

#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"

namespace korvane {

// Remembers which page asked, then has the hidden browser load the address for the document.
inline void RequestSecondaryDocument(PageAnalysis& page, const SecondaryDocument& document,
                                     const std::string& address) {
  page.XmlRequestPage = page.CurrentPageAddress;
  page.Secondary().Request(document, address);
}

// True when the document holds its marker and the user is still on the page that asked.
inline bool IsAwaitedDocument(const PageAnalysis& page, std::string_view text, std::string_view marker) {
  return Contains(text, marker) && page.XmlRequestPage == page.CurrentPageAddress;
}

}  // namespace korvane
