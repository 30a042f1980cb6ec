#pragma once
// Runs a built program the way a user does: in a folder of its own, arguments passed as they
// are (no shell), standard output and error captured.
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

struct RunResult {
  int rc = -1;  // exit code; -1 when the program did not start or did not exit normally
  std::string out, err;
};

// `program` is a path relative to `folder` or absolute; `folder` is the working directory.
RunResult RunProgram(const std::filesystem::path& folder, const std::string& program,
                     const std::vector<std::string>& args);

}  // namespace korvane::testing
