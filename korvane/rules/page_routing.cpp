/*
 * Stateless decisions on address strings: IsWebAddress tests the scheme prefix, CommandStateChange
 * uses it to gate on the current page, and RouteSniffed lets a manifest win over the segment flag.
 */
#include "korvane/rules/page_routing.h"

#include "korvane/streams/stream_detection.h"

namespace korvane::rules {

bool IsWebAddress(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

CommandStateStep CommandStateChange(std::string_view currentPage, std::string_view location) {
  if (!IsWebAddress(currentPage)) return {};
  return {true, location.starts_with("http://")};
}

SniffedRoute RouteSniffed(std::string_view address, std::string_view kind, bool isStreamSegment) {
  // A manifest is found by the stream detector from its address, or by the reported kind.
  if (!streams::StreamKindOfAddress(address).empty() || kind == "m3u8" || kind == "mpd") return SniffedRoute::Streams;
  return isStreamSegment ? SniffedRoute::Nowhere : SniffedRoute::List;
}

}  // namespace korvane::rules
