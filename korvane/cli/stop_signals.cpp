#include "korvane/cli/stop_signals.h"

#include <csignal>

namespace korvane::cli {
namespace {

// A handler may only touch a lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> gRunning{true};

extern "C" void ClearRunning(int) { gRunning = false; }

}  // namespace

const std::atomic<bool>& StopOnSignals() {
  struct sigaction stop {};
  stop.sa_handler = ClearRunning;
  // Blocking reads go on; the command sees the flag at its next check.
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  return gRunning;
}

bool StopRequested() { return !gRunning; }

}  // namespace korvane::cli
