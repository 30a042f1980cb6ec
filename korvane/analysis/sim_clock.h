#pragma once
// Timers on a simulated clock: korvane-cli and tests run a page's whole timeline at once,
// firing each one-shot timer in order of its due time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/analysis/page_seams.h"

namespace korvane {

class PageAnalysis;

class SimClock : public Timers {
 public:
  struct Firing {
    std::int64_t atMs;
    std::string name;
  };

  void Start(std::string_view name, int intervalMs) override;
  void Stop(std::string_view name) override;
  bool IsRunning(std::string_view name) const override;

  std::int64_t NowMs() const { return now_; }
  bool Idle() const { return pending_.empty(); }
  // Due time of a running timer, or -1.
  std::int64_t DueMs(std::string_view name) const;

  // Moves the clock to the earliest due timer (ties: the one started first), stops it and hands
  // it to the analysis. False when no timer is running.
  bool FireNext(PageAnalysis& analysis);
  // Fires timers until none is running or maxFirings have fired; false when the limit ended it.
  bool RunUntilIdle(PageAnalysis& analysis, std::size_t maxFirings = 10000);
  // Fires every timer due up to and including atMs, then sets the clock to atMs.
  void RunUntil(std::int64_t atMs, PageAnalysis& analysis);

  // Every firing so far, in order.
  const std::vector<Firing>& Fired() const { return fired_; }

 private:
  struct Pending {
    std::string name;
    std::int64_t dueMs;
    std::uint64_t order;
  };
  std::vector<Pending>::const_iterator Earliest() const;
  std::vector<Pending> pending_;
  std::vector<Firing> fired_;
  std::int64_t now_ = 0;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace korvane
