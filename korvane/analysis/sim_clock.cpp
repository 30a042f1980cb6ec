/*
 * Simulated timers: Start adds a pending entry with a due time and a start order. FireNext moves
 * the clock to the earliest entry, removes it and passes its name to PageAnalysis::TimerFired.
 * RunUntilIdle and RunUntil are loops over FireNext.
 */
#include "korvane/analysis/sim_clock.h"

#include <algorithm>

#include "korvane/analysis/page_analysis.h"

namespace korvane {

void SimClock::Start(std::string_view name, int intervalMs) {
  if (IsRunning(name)) return;  // a running timer keeps its due time
  // A negative interval is clamped to zero, so the timer falls due at once. Example: at now 0,
  // Start("a",100) and then Start("b",100) both fall due at 100, and the order field makes "a"
  // fire first.
  pending_.push_back({std::string(name), now_ + std::max(intervalMs, 0), nextOrder_++});
}

void SimClock::Stop(std::string_view name) {
  std::erase_if(pending_, [&](const Pending& p) { return p.name == name; });
}

bool SimClock::IsRunning(std::string_view name) const { return DueMs(name) >= 0; }

std::int64_t SimClock::DueMs(std::string_view name) const {
  for (const auto& p : pending_)
    if (p.name == name) return p.dueMs;
  return -1;
}

std::vector<SimClock::Pending>::const_iterator SimClock::Earliest() const {
  return std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
  });
}

// The entry is erased before TimerFired runs, so the handler can Start the same name again.
bool SimClock::FireNext(PageAnalysis& analysis) {
  if (pending_.empty()) return false;
  auto it = Earliest();
  std::string name = it->name;
  now_ = it->dueMs;
  pending_.erase(it);
  fired_.push_back({now_, name});
  analysis.TimerFired(name);
  return true;
}

bool SimClock::RunUntilIdle(PageAnalysis& analysis, std::size_t maxFirings) {
  for (std::size_t i = 0; i < maxFirings; ++i)
    if (!FireNext(analysis)) return true;
  // Reached only when the limit ran out. It still reports true if the last firing left nothing
  // pending.
  return pending_.empty();
}

void SimClock::RunUntil(std::int64_t atMs, PageAnalysis& analysis) {
  while (!pending_.empty() && Earliest()->dueMs <= atMs) FireNext(analysis);
  // The clock never moves backward: an atMs earlier than now leaves now_ as it was.
  now_ = std::max(now_, atMs);
}

}  // namespace korvane
