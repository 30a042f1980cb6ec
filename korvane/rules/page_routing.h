#pragma once
// Where a main window sends its page's events: a command-state change, a traffic report, a
// finished load's address.
#include <string_view>

namespace korvane::rules {

// An address of the web, as the browser's location reads ("http://" or "https://").
bool IsWebAddress(std::string_view address);

// A command-state change counts only while the current page is a web page; then a plain-http
// location becomes the current and command-state address (an https one leaves both as they are).
struct CommandStateStep {
  bool handled = false;
  bool adoptLocation = false;
  bool operator==(const CommandStateStep&) const = default;
};
CommandStateStep CommandStateChange(std::string_view currentPage, std::string_view location);

// A report of the traffic watcher: a stream's manifest goes to the streams, a known stream's
// segment nowhere, any other media to the links list.
enum class SniffedRoute { Streams, Nowhere, List };
SniffedRoute RouteSniffed(std::string_view address, std::string_view kind, bool isStreamSegment);

}  // namespace korvane::rules
