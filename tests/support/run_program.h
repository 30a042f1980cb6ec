#pragma once
// Runs a built program the way a user does: in a folder of its own, arguments passed as they
// are (no shell), standard output and error captured. The program is killed when the test
// process dies, so a crashed test leaves nothing running.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

struct RunResult {
  int rc = -1;  // exit code; -1 when the program did not start or did not exit normally
  std::string out, err;
};

struct RunLimits {
  // The largest file the program may write (RLIMIT_FSIZE). Writes past it fail with EFBIG
  // instead of killing the program with SIGXFSZ, as a full disk or quota would.
  std::optional<std::uint64_t> maxFileBytes;
};

// `program` is a path relative to `folder` or absolute; `folder` is the working directory.
RunResult RunProgram(const std::filesystem::path& folder, const std::string& program,
                     const std::vector<std::string>& args, const RunLimits& limits = {});

}  // namespace korvane::testing
