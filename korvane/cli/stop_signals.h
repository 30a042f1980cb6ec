#pragma once
// How every command that runs for a while stops: once StopOnSignals() has run, SIGTERM and
// SIGINT clear the running flag instead of ending the process, and the command ends cleanly at
// its next check of it.
#include <atomic>

namespace korvane::cli {

// Installs the handlers (again harmless) and returns the running flag, true until a signal.
const std::atomic<bool>& StopOnSignals();

bool StopRequested();

}  // namespace korvane::cli
