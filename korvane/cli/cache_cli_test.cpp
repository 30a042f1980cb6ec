// korvane-cli's type and cache commands, run from a temporary copy of the program folder over
// cache entries that real browsers wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/caches";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  int code = -1;
  std::string out, err;
};

class Cli : public ::testing::Test {
 protected:
  korvane::TestFolder folder_;  // one per test: ctest runs tests side by side
  fs::path dir_ = fs::path(folder_.Path()).parent_path();
  void SetUp() override {
    fs::create_directories(dir_ / "prog");
    fs::create_directories(dir_ / "out");
    const fs::path program = KORVANE_PROGRAM_DIR;
    fs::copy_file(program / "korvane-cli", dir_ / "prog/korvane-cli");
    fs::copy_file(program / "sgn.txt", dir_ / "prog/sgn.txt");
  }

  Outcome RunCli(const std::vector<std::string>& args, const korvane::testing::RunLimits& limits = {}) {
    korvane::testing::RunResult r = korvane::testing::RunProgram(dir_ / "prog", "korvane-cli", args, limits);
    return {r.rc, r.out, r.err};
  }
  std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
      f.push_back(line.substr(start));
      rows.push_back(f);
    }
    return rows;
  }
};

TEST_F(Cli, TypeNamesEachFile) {
  const std::string flv = (kFixtures / "origin/clip.flv").string();
  const std::string entry = (kFixtures / "chromium/587fdc9c19e3df73_s").string();
  const std::string header_only = (kFixtures / "chromium/587fdc9c19e3df73_0").string();
  Outcome r = RunCli({"type", flv, entry, header_only});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "flv\t" + flv + "\nmp3\t" + entry + "\n\t" + header_only + "\n");
  r = RunCli({"type", flv, (dir_ / "missing").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "flv\t" + flv + "\n");
  EXPECT_NE(r.err.find("missing"), std::string::npos);
}

TEST_F(Cli, ListShowsBodiesNewestFirst) {
  fs::copy(kFixtures / "chromium", dir_ / "cache");
  // Give the entries distinct times so the order is known.
  int age = 0;
  std::vector<std::string> names;
  for (const char* n : {"587fdc9c19e3df73_s", "183b924dcd64ca0b_0", "a4835328068541ee_0"}) {
    fs::last_write_time(dir_ / "cache" / n, fs::file_time_type::clock::now() - std::chrono::hours(++age));
    names.push_back(n);
  }
  Outcome r = RunCli({"cache", "list", "--folder", (dir_ / "cache").string(), "--kinds", "mp3;flv;"});
  EXPECT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  const struct {
    std::string type, text, bytes;
  } want[] = {{"mp3", "5 Кб", "6014"}, {"mp3", "2 Кб", "2514"}, {"flv", "2 Кб", "3013"}};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_EQ(rows[i][0], names[i]);
    EXPECT_EQ(rows[i][1].size(), 19u);  // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(rows[i][2], want[i].type);
    EXPECT_EQ(rows[i][3], want[i].text);
    EXPECT_EQ(rows[i][4], want[i].bytes);
    EXPECT_EQ(rows[i][5], (dir_ / "cache" / names[i]).string());
  }
  // Size and age filters.
  r = RunCli({"cache", "list", "--folder", (dir_ / "cache").string(), "--kinds", "mp3;flv;", "--size-mode",
              "-1", "--size-limit", "3013", "--age-mode", "1", "--age-seconds", "9000"});
  rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][0], "183b924dcd64ca0b_0");
}

TEST_F(Cli, FindAndSaveTheServedFile) {
  const std::string cache = (kFixtures / "chromium").string();
  Outcome r = RunCli({"cache", "find", "--folder", cache, "6014", "999999", "6014"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "6014\t" + (kFixtures / "chromium/587fdc9c19e3df73_s").string() + "\n");
  EXPECT_EQ(RunCli({"cache", "find", "--folder", cache, "999999"}).code, 1);

  const fs::path target = dir_ / "out/saved.mp3";
  r = RunCli({"cache", "save", "--folder", (kFixtures / "chromium").string(), "--size", "6014", "--to",
              target.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Slurp(target) == Slurp(kFixtures / "origin/parts.mp3"));
  r = RunCli({"cache", "save", "--folder", (kFixtures / "firefox").string(), "--size", "3013", "--to",
              target.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Slurp(target) == Slurp(kFixtures / "origin/clip.flv"));

  r = RunCli({"cache", "save", "--folder", cache, "--size", "999999", "--to", target.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.err.empty());
}

TEST_F(Cli, FailedSaveRemovesThePartialTarget) {
  const fs::path target = dir_ / "out/partial.mp3";
  // A file size limit of 2 KiB makes the write of the 6014-byte body fail half way.
  Outcome r = RunCli({"cache", "save", "--folder", (kFixtures / "chromium").string(), "--size", "6014",
                      "--to", target.string()},
                     {.maxFileBytes = 2048});
  EXPECT_EQ(r.code, 3);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_NE(r.err.find("removed"), std::string::npos) << r.err;

  r = RunCli({"cache", "save", "--folder", (kFixtures / "chromium").string(), "--size", "6014", "--to",
              (dir_ / "no/such/dir/x").string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

TEST_F(Cli, BadArgumentsExitTwo) {
  const std::string f = kFixtures.string();
  const std::vector<std::vector<std::string>> cases = {
      {"type"},
      {"cache"},
      {"cache", "list"},
      {"cache", "list", "--browser", "4"},
      {"cache", "list", "--browser", "x"},
      {"cache", "list", "--folder", f, "--browser", "1"},
      {"cache", "list", "--folder", (dir_ / "nowhere").string()},
      {"cache", "list", "--folder", f, "--size-mode", "2", "--size-limit", "1"},
      {"cache", "list", "--folder", f, "--size-mode", "1"},
      {"cache", "list", "--folder", f, "--age-mode", "-1"},
      {"cache", "list", "--folder", f, "--bogus"},
      {"cache", "find", "--folder", f},
      {"cache", "find", "--folder", f, "12k"},
      {"cache", "save", "--folder", f, "--size", "5"},
      {"cache", "save", "--folder", f, "--to", "x"},
      {"cache", "save", "--folder", f, "--size", "-5", "--to", "x"},
  };
  for (const auto& args : cases) {
    Outcome r = RunCli(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.code, 2) << joined;
    EXPECT_FALSE(r.err.empty()) << joined;
    EXPECT_TRUE(r.out.empty()) << joined;
  }
}

}  // namespace
