/*
 * Keeps the waiting reports in arrival order beside the set of addresses already reported for the
 * current page; Offer empties that set whenever the page address changes.
 */
#include "korvane/transfer/sniffed_report_queue.h"

namespace korvane {

bool SniffedReportQueue::Offer(const SniffedReport& report, const std::string& pageAddress) {
  if (pageAddress != page_) {
    page_ = pageAddress;
    reportedForPage_.clear();
  }
  if (!reportedForPage_.insert(report.address).second) return false;
  waiting_.push_back(report);
  return true;
}

std::optional<SniffedReport> SniffedReportQueue::TakeOldest() {
  if (waiting_.empty()) return std::nullopt;
  SniffedReport r = std::move(waiting_.front());
  waiting_.pop_front();
  return r;
}

}  // namespace korvane
