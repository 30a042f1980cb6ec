#pragma once
// The event loop of the commands that run for a while (watch, capture): SIGTERM and SIGINT end
// them cleanly, and the UI queue is drained in short slices.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "korvane/cli/cli_options.h"

namespace korvane::cli {

inline volatile std::sig_atomic_t gStopRequested = 0;

inline void StopOnSignals() {
  auto handler = [](int) { gStopRequested = 1; };
  std::signal(SIGTERM, handler);
  std::signal(SIGINT, handler);
}
inline bool StopRequested() { return gStopRequested != 0; }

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

// A whole number of seconds from the option, the fallback when absent, nothing when malformed.
inline std::optional<long> SecondsOption(const Options& options, std::string_view name, long fallback) {
  auto text = options.Value(name);
  if (!text) return fallback;
  long v = -1;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size() || v < 0) return std::nullopt;
  return v;
}

}  // namespace korvane::cli
