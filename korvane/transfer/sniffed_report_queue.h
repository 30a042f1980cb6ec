#pragma once
// A main window's waiting traffic-watcher reports. Each MVTmr firing takes the oldest, so a burst
// of reports loses none; an address already reported while the window shows one page is not
// queued again for that page (a media element fetches one address in many ranged requests).
// UI thread only.
#include <deque>
#include <optional>
#include <set>
#include <string>

#include "korvane/transfer/traffic_watcher.h"

namespace korvane {

class SniffedReportQueue {
 public:
  // False (and nothing queued) when pageAddress already had this address reported.
  bool Offer(const SniffedReport& report, const std::string& pageAddress);
  std::optional<SniffedReport> TakeOldest();
  bool Empty() const { return waiting_.empty(); }

 private:
  std::deque<SniffedReport> waiting_;
  std::string page_;
  std::set<std::string> reportedForPage_;
};

}  // namespace korvane
