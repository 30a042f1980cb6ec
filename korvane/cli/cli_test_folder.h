#pragma once
// The command tests' fixture: a temporary program folder holding a copy of korvane-cli, files
// written into it, and the command run there through the shared runner (no shell).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace korvane {

class CliFolderTest : public ::testing::Test {
 protected:
  // The program with the module it loads from beside itself (the remuxer).
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    for (const char* file : {"korvane-cli", "libkorvane_remux.so"})
      std::filesystem::copy_file(std::filesystem::path(KORVANE_PROGRAM_DIR) / file, dir / file);
  }
  void Write(const std::string& name, const std::string& content) {
    ASSERT_TRUE(WriteFileAtomic(dir / name, content));
  }
  std::string Read(const std::string& name) { return ReadWholeFile(dir / name).value_or("<missing>"); }
  testing::RunResult Cli(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), command);
    return testing::RunProgram(dir.Path(), "korvane-cli", args);
  }

  TestFolder dir;
};

}  // namespace korvane
