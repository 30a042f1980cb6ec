/*
 * Drives CopyFileList over real files in a folder of its own per test: a big file of two full
 * blocks plus 1000 bytes and a ten-byte small file, both written in SetUp. The tests check the
 * copied bytes, progress reports, cancelling through WalkControl's running flag and pump, the end
 * of the list on any error, renaming so one list keeps its own copies, and refusing to write a
 * source onto itself. ScriptedCalls wraps the system kernel-copy calls so that chosen calls fail.
 * Counting the sendfile calls shows where each fallback took over.
 */
#include "cachesearch/copy_engine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Copy : public ::testing::Test {
 protected:
  korvane::TestFolder folder_;  // one per test: ctest runs tests side by side
  // The parent of the test folder's path is the root for every file a test makes.
  fs::path dir_ = fs::path(folder_.Path()).parent_path();
  void SetUp() override {
    fs::create_directories(dir_ / "out");
    // Two full blocks and 1000 bytes more, so copying big takes three steps. The pattern changes
    // with position, so a block written at the wrong place or repeated would not compare equal.
    big_.resize(2 * kCopyBlock + 1000);
    for (std::size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>(i * 7 + i / 997);
    std::ofstream(dir_ / "big", std::ios::binary) << big_;
    std::ofstream(dir_ / "small", std::ios::binary) << "small file";
  }
  std::string P(const char* name) { return (dir_ / name).string(); }
  std::string big_;
};

TEST_F(Copy, CopiesEveryFileAndReportsProgress) {
  std::vector<std::pair<int, std::string>> reports;
  // total is 1049576 + 10 = 1049586 bytes. After one block, 524288 / 1049586 gives 49%. After two
  // blocks it gives 99%, and after the last 1000 bytes still 99%. Only the small file's 10 bytes
  // reach 100%.
  const std::int64_t total = static_cast<std::int64_t>(big_.size()) + 10;
  auto r = CopyFileList(P("big") + "\r\n" + P("small") + "\r\n", P("out/one.flv") + "\r\n" + P("out/two.mp3"),
                        total, {}, CopyNaming::Target,
                        [&](int pct, const std::string& name) { reports.emplace_back(pct, name); });
  EXPECT_EQ(r.status, CopyResult::Done);
  EXPECT_EQ(r.filesCopied, 2u);
  EXPECT_TRUE(Slurp(dir_ / "out/one.flv") == big_);
  EXPECT_EQ(Slurp(dir_ / "out/two.mp3"), "small file");
  // Two full blocks, the rest of the first file (still 99%: not reported again), then the
  // second file under its own name.
  const std::vector<std::pair<int, std::string>> want = {{49, "one.flv"}, {99, "one.flv"}, {100, "two.mp3"}};
  EXPECT_EQ(reports, want);

  reports.clear();
  // With CopyNaming::Source the report carries the source's file name. A total equal to the one
  // file's size yields a single report.
  CopyFileList(std::vector<std::string>{P("small")}, {P("out/x")}, 10, {}, CopyNaming::Source,
               [&](int pct, const std::string& name) { reports.emplace_back(pct, name); });
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, "small");
}

TEST_F(Copy, CopiesTheBodyOfARealCacheEntry) {
  const fs::path fixtures = fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/caches";
  int sparse = 0;
  for (const auto& e : fs::directory_iterator(fixtures / "chromium")) {
    // Only the sparse "_s" entries are copied; the test expects exactly two of them.
    if (!e.path().filename().string().ends_with("_s")) continue;
    const std::string raw = Slurp(e.path());
    // The address in the entry's key picks the origin file that the copied body must equal.
    const char* origin = raw.find("/video.mp4") != std::string::npos ? "video.mp4" : "parts.mp3";
    // A total of 1 and a null progress callback: the copy runs with no reports.
    auto r = CopyFileList(std::vector<std::string>{e.path().string()}, {P("out/saved")}, 1, {},
                          CopyNaming::Target, nullptr);
    EXPECT_EQ(r.status, CopyResult::Done);
    EXPECT_TRUE(Slurp(dir_ / "out/saved") == Slurp(fixtures / "origin" / origin)) << origin;
    ++sparse;
  }
  EXPECT_EQ(sparse, 2);
}

TEST_F(Copy, CancelBeforeABlockLeavesThePartialTargetAndEndsTheList) {
  std::atomic<bool> copying{true};
  int pumps = 0;
  WalkControl c;
  c.running = &copying;
  c.pump = [&] {
    // The first pump comes before the file, the next ones before each full block.
    if (++pumps == 3) copying = false;
  };
  // The third pump stops the copy after one full block of big, so out/a keeps 524288 bytes and
  // small's target is never created.
  auto r = CopyFileList({P("big"), P("small")}, {P("out/a"), P("out/b")}, 1, c, CopyNaming::Target, nullptr);
  EXPECT_EQ(r.status, CopyResult::Cancelled);
  EXPECT_EQ(r.filesCopied, 0u);
  EXPECT_EQ(r.openTarget, P("out/a"));
  EXPECT_EQ(fs::file_size(dir_ / "out/a"), static_cast<std::uintmax_t>(kCopyBlock));
  EXPECT_FALSE(fs::exists(dir_ / "out/b"));
}

TEST_F(Copy, AnyErrorEndsTheList) {
  const struct {
    const char* name;
    std::vector<std::string> sources, targets;
    std::size_t copied;
  } cases[] = {
      {"missing source", {P("small"), P("gone"), P("small")}, {P("out/1"), P("out/2"), P("out/3")}, 1},
      {"fewer targets", {P("small"), P("small")}, {P("out/1")}, 1},
      {"target cannot be created", {P("small"), P("small")}, {P("nodir/x"), P("out/2")}, 0},
      {"target is the source", {P("small")}, {P("small")}, 0},
  };
  // Each case starts from an empty out folder, so files from an earlier case cannot satisfy the
  // checks. An existing out/3 would mean the list went on after its error.
  for (const auto& c : cases) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    auto r = CopyFileList(c.sources, c.targets, 100, {}, CopyNaming::Target, nullptr);
    EXPECT_EQ(r.status, CopyResult::Failed) << c.name;
    EXPECT_EQ(r.filesCopied, c.copied) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
    // In none of these cases was a target being written when the list ended.
    EXPECT_TRUE(r.openTarget.empty()) << c.name;
    EXPECT_FALSE(fs::exists(dir_ / "out/3")) << c.name;
  }
  EXPECT_EQ(Slurp(dir_ / "small"), "small file");  // never truncated through itself
}

TEST(SplitLines, TrimsTheTextFirst) {
  // Trimming drops the leading spaces and the final CR LF. An empty line inside the text stays,
  // and a text of only white space gives no lines.
  EXPECT_EQ(SplitLines("  a\r\nb\n\r\nc \r\n"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_TRUE(SplitLines(" \r\n").empty());
}

TEST_F(Copy, OneListNeverOverwritesItsOwnCopies) {
  std::ofstream(dir_ / "out/clip (2).flv") << "older";  // written before the list: may be overwritten
  std::ofstream(dir_ / "out/song.mp3") << "older";
  // out/./clip.flv names the same file as out/clip.flv, so it gets " (2)" and keeps the spelling
  // it was given. The third target skips (2), which this list wrote, and goes to (3). song.mp3 and
  // the earlier "clip (2).flv" were not written by this list, so they are overwritten.
  const std::vector<std::string> targets = {P("out/clip.flv"), P("out/./clip.flv"), P("out/clip.flv"),
                                            P("out/song.mp3")};
  auto r = CopyFileList(std::vector<std::string>{P("small"), P("big"), P("small"), P("big")}, targets, 0, {},
                        CopyNaming::Target, nullptr);
  EXPECT_EQ(r.status, CopyResult::Done);
  EXPECT_EQ(r.written, (std::vector<std::string>{P("out/clip.flv"), P("out/./clip (2).flv"),
                                                 P("out/clip (3).flv"), P("out/song.mp3")}));
  EXPECT_EQ(Slurp(dir_ / "out/clip.flv"), "small file");
  EXPECT_TRUE(Slurp(dir_ / "out/clip (2).flv") == big_);
  EXPECT_EQ(Slurp(dir_ / "out/clip (3).flv"), "small file");
  EXPECT_TRUE(Slurp(dir_ / "out/song.mp3") == big_);

  // A link to an earlier copy of the list counts as that copy.
  fs::create_symlink(dir_ / "out/a", dir_ / "out/link-to-a");
  // A new list: out/a is written first, so the link to it counts as that copy. It becomes
  // "link-to-a (2)", with the suffix at the end because the name has no extension, and out/a keeps
  // small's bytes.
  r = CopyFileList(std::vector<std::string>{P("small"), P("big")}, {P("out/a"), P("out/link-to-a")}, 0, {},
                   CopyNaming::Target, nullptr);
  EXPECT_EQ(r.written.back(), P("out/link-to-a (2)"));
  EXPECT_EQ(Slurp(dir_ / "out/a"), "small file");
}

TEST_F(Copy, TheSourceItselfIsNeverATarget) {
  fs::create_symlink(dir_ / "small", dir_ / "out/alias");
  // The source named directly, through a symbolic link and through ".." must each be recognised as
  // the same file, and small must never be truncated.
  for (const std::string& target : {P("small"), P("out/alias"), P("out/../small")}) {
    auto r =
        CopyFileList(std::vector<std::string>{P("small")}, {target}, 10, {}, CopyNaming::Target, nullptr);
    EXPECT_EQ(r.status, CopyResult::Failed) << target;
    EXPECT_NE(r.error.find("source file itself"), std::string::npos) << r.error;
    EXPECT_EQ(Slurp(dir_ / "small"), "small file");
  }
}

// Kernel calls that pass through to the system until their turn to fail comes.
struct ScriptedCalls {
  int rangeFailsAt = 0;  // 1-based call of copy_file_range that fails, 0 never
  int rangeError = 0;    // its errno, or 0 to return 0 ("nothing copied")
  int sendFailsAt = 0;
  int sendError = 0;
  int rangeCalls = 0, sendCalls = 0;
  KernelCopyCalls Calls() {
    KernelCopyCalls real = KernelCopyCalls::System();
    KernelCopyCalls calls;
    calls.copyFileRange = [this, real](int in, off_t* at, int out, std::size_t n) -> ssize_t {
      // Once its turn comes, that call and every later call fail, so the fallback also applies to
      // the files after it.
      if (++rangeCalls >= rangeFailsAt && rangeFailsAt > 0) return Fail(rangeError);
      return real.copyFileRange(in, at, out, n);
    };
    calls.sendFile = [this, real](int out, int in, off_t* at, std::size_t n) -> ssize_t {
      if (++sendCalls >= sendFailsAt && sendFailsAt > 0) return Fail(sendError);
      return real.sendFile(out, in, at, n);
    };
    return calls;
  }
  // An error of 0 imitates a call that copied nothing. Any other value returns -1 with errno set,
  // the way the system calls report failures.
  static ssize_t Fail(int error) {
    if (error == 0) return 0;
    errno = error;
    return -1;
  }
};

TEST_F(Copy, FallsBackFromKernelCopiesWithoutLosingItsPlace) {
  const struct {
    const char* name;
    ScriptedCalls script;
    int sendCalls;  // how far sendfile got before the buffer took over
  } cases[] = {
      // big takes three calls (two blocks and the rest), small one
      {"other file system", {1, EXDEV}, 4},
      {"invalid for these files", {1, EINVAL}, 4},
      {"no such call", {1, ENOSYS}, 4},
      {"not supported", {1, EOPNOTSUPP}, 4},
      {"nothing copied after the first block", {2, 0}, 3},
      {"sendfile refused as well", {1, EXDEV, 1, EINVAL}, 2},
      {"sendfile stops after a block", {2, EOPNOTSUPP, 2, 0}, 3},
  };
  // Taken by value because cases is const and Calls() is not. The lambdas capture this copy's
  // address and update its counters.
  for (auto c : cases) {
    const std::string to = P("out/fallback");
    auto r = CopyFileList(std::vector<std::string>{P("big"), P("small")}, {to, P("out/second")}, 1, {},
                          CopyNaming::Target, nullptr, c.script.Calls());
    EXPECT_EQ(r.status, CopyResult::Done) << c.name << ": " << r.error;
    EXPECT_TRUE(Slurp(to) == big_) << c.name;
    EXPECT_EQ(Slurp(dir_ / "out/second"), "small file") << c.name;
    // For example, "sendfile stops after a block": copy_file_range copies block 1 and fails on its
    // call 2, sendfile copies block 2 and returns 0 on its call 2, and the buffer finishes big.
    // For small, both calls fail again as their call 3, so sendCalls is 3.
    EXPECT_EQ(c.script.sendCalls, c.sendCalls) << c.name;
  }
}

TEST_F(Copy, AKernelCopyErrorFailsTheList) {
  // The second copy_file_range call fails with EIO, which is not among the fallback errors. The
  // list therefore fails with big's target still open, and sendfile is never tried.
  ScriptedCalls script{2, EIO};
  auto r = CopyFileList(std::vector<std::string>{P("big")}, {P("out/x")}, 1, {}, CopyNaming::Target, nullptr,
                        script.Calls());
  EXPECT_EQ(r.status, CopyResult::Failed);
  EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;
  EXPECT_EQ(r.openTarget, P("out/x"));
  EXPECT_EQ(script.sendCalls, 0);
}

}  // namespace
}  // namespace cachesearch
