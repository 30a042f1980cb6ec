#pragma once
// The event loop of the commands that run for a while (watch, capture): the UI queue is drained
// in short slices, so a stop (stop_signals.h) is seen soon.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "korvane/cli/stop_signals.h"

namespace korvane::cli {

// At most 100 ms, and not past the deadline.
inline std::chrono::steady_clock::duration SliceUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  return std::clamp<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(1),
                                                         std::chrono::milliseconds(100));
}

inline bool IsFolderPath(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace korvane::cli
