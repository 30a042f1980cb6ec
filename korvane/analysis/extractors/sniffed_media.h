#pragma once
// Not a service: the MVTmr handler, which turns the report in PageAnalysis::Sniffed into an
// entry at the top of the list.
namespace korvane {

class PageAnalysis;

void HandleSniffedMedia(PageAnalysis& page);

}  // namespace korvane
