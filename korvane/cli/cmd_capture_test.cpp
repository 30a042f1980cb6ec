// korvane-cli watch and capture, run as a user runs them while files change beside them.
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/ini_file.h"
#include "tests/support/test_folder.h"
#include "tests/support/run_program.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Result = testing::RunResult;

// Ends in a slash so fixture names append directly, as in kOrigin + "clip.flv".
const std::string kOrigin = std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/caches/origin/";

// The program this test started (it runs one at a time).
pid_t ChildPid() {
  // Linux lists a process's children in /proc/self/task/<thread>/children, one list per thread, so
  // every thread's list is read. Start runs the program from a std::async thread, not the test's
  // main thread. Reading stops at the first number found.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    pid_t pid = 0;
    if (in >> pid) return pid;
  }
  // Zero means no child has been found yet, which WaitWatching treats as "not started" and keeps
  // polling.
  return 0;
}

// Waits until the started program watches at least one folder with inotify.
bool WaitWatching() {
  // Polls every 10 ms for up to 10 s, about 1000 checks, before giving up.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pid_t pid = ChildPid()) {
      std::error_code ec;
      // The error_code overload lets a program that has not started or has already gone yield an
      // empty listing instead of throwing.
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fdinfo", ec)) {
        std::ifstream in(fd.path());
        // An inotify descriptor's fdinfo holds an "inotify wd:" line for each watch added. Once
        // one appears, file changes made afterwards are seen, which is why the tests touch files
        // only after this returns true.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("inotify wd:") != std::string::npos) return true;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything below lives in this folder, so a folder that could not be made must stop the test
    // here.
    ASSERT_FALSE(dir.Path().empty());
    // The program and sgn.txt are copied in so each test runs its own copy from a fresh folder.
    for (const char* f : {"korvane-cli", "sgn.txt"})
      fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / f, dir / f);
    fs::create_directory(cache);
    fs::create_directory(dest);
  }
  // Returns at once. The program runs while the test changes files, and get() waits for it to
  // exit.
  std::future<Result> Start(std::vector<std::string> args) {
    return std::async(std::launch::async,
                      [this, args] { return testing::RunProgram(dir.Path(), "korvane-cli", args); });
  }
  Result Run(std::vector<std::string> args) { return testing::RunProgram(dir.Path(), "korvane-cli", args); }

  TestFolder dir;
  // These initialise from dir, so they must stay declared after it.
  std::string cache = dir / "cache";
  std::string dest = dir / "dest";
};

TEST_F(Commands, WatchPrintsEventsAsDelivered) {
  fs::create_directory(cache + "/sub");
  // --seconds 2 makes the watch end on its own, which is what lets run.get() return.
  auto run = Start({"watch", cache, "--subtree", "--filters", "nfFILE_NAME, nfDIR_NAME", "--seconds", "2"});
  ASSERT_TRUE(WaitWatching());
  // The file is written outside the watched folder and moved in, so inside the folder only the
  // move is seen.
  ASSERT_TRUE(WriteFileAtomic(dir / "outside", "x"));
  fs::rename(dir / "outside", cache + "/sub/in");
  fs::rename(cache + "/sub/in", cache + "/moved");
  fs::remove(cache + "/moved");
  const Result r = run.get();
  EXPECT_EQ(r.rc, 0) << r.err;
  // A move into the tree shows as "created", a move within it as "renamed OLD NEW", and a removal
  // as "deleted". Paths are relative to the watched folder.
  EXPECT_EQ(r.out, "created\tsub/in\nrenamed\tsub/in\tmoved\ndeleted\tmoved\n");
}

TEST_F(Commands, WatchExitCodes) {
  // Exit 1 means the run ended without an event; every row below is bad usage and exits 2.
  EXPECT_EQ(Run({"watch", cache, "--seconds", "0"}).rc, 1);  // no event
  EXPECT_EQ(Run({"watch", dir / "missing"}).rc, 2);
  EXPECT_EQ(Run({"watch"}).rc, 2);
  EXPECT_EQ(Run({"watch", cache, "--filters", ""}).rc, 2);
  // One unknown filter name fails the whole list even though nfSIZE is accepted.
  EXPECT_EQ(Run({"watch", cache, "--filters", "nfSIZE,nfBOGUS"}).rc, 2);
  EXPECT_EQ(Run({"watch", cache, "--seconds", "soon"}).rc, 2);
}

TEST_F(Commands, CaptureCopiesAGrowingFileAndNamesItAfterItsLink) {
  const std::string clip = ReadWholeFile(kOrigin + "clip.flv").value();
  // Only the second line's size equals the clip's byte count, and the test expects the copy to
  // take that line's title.
  ASSERT_TRUE(WriteFileAtomic(dir / "links.tsv",
                              "Other\t\thttp://a/1\t\t99\thttp://a/\t-\tflv\n"
                              "My clip\t\thttp://a/2\t\t" +
                                  std::to_string(clip.size()) + "\thttp://a/\t-\tflv\n"));
  // --idle 1 lets the capture end by itself once the cache stays quiet; with --idle 60 the test
  // below has to send SIGTERM.
  auto run = Start({"capture", "--cache", cache, "--to", dest, "--links", "links.tsv", "--idle", "1",
                    "--state-dir", dir.Path()});
  ASSERT_TRUE(WaitWatching());
  {
    // The file is written in two parts 200 ms apart so it is still growing while it is captured.
    // Closing the block closes the stream before get().
    std::ofstream out(cache + "/e_0", std::ios::binary);
    out << clip.substr(0, 1000) << std::flush;
    std::this_thread::sleep_for(200ms);
    out << clip.substr(1000) << std::flush;
  }
  const Result r = run.get();
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(ReadWholeFile(dest + "/My clip.flv"), clip);
  EXPECT_FALSE(fs::exists(dest + "/e_0"));
  // The rename from the cache name to the link's title is reported after the copy.
  EXPECT_NE(r.out.find("rename\t" + dest + "/e_0\t" + dest + "/My clip.flv\n"), std::string::npos) << r.out;
  // rfind with position 0 only matches at the very start, so the copy must be the first line
  // printed.
  EXPECT_EQ(r.out.rfind("copy\t" + cache + "/e_0\t" + dest + "/e_0\t", 0), 0u) << r.out;
  // translate in FINI.ini is non-zero while a capture runs (checked in the SIGTERM test) and 0
  // once it has ended.
  EXPECT_EQ(IniFile(dir / "FINI.ini").ReadInteger("Form", "translate", -1), 0);
}

TEST_F(Commands, CaptureLeavesAForeignOwnerAloneUnlessToldToTakeOver) {
  // A non-zero translate set before the run stands for another owner. Without --take-over the run
  // refuses (exit 1) and leaves the value unchanged.
  IniFile(dir / "FINI.ini").WriteInteger("Form", "translate", 12345);
  const Result refused =
      Run({"capture", "--cache", cache, "--to", dest, "--idle", "0", "--state-dir", dir.Path()});
  EXPECT_EQ(refused.rc, 1);
  EXPECT_EQ(IniFile(dir / "FINI.ini").ReadInteger("Form", "translate", -1), 12345);
  const Result taken = Run(
      {"capture", "--cache", cache, "--to", dest, "--idle", "0", "--take-over", "--state-dir", dir.Path()});
  // With --take-over the value is reset to 0. Exit 1 here only means nothing was copied with
  // --idle 0.
  EXPECT_EQ(taken.rc, 1) << taken.err;  // nothing copied
  EXPECT_EQ(IniFile(dir / "FINI.ini").ReadInteger("Form", "translate", -1), 0);
}

TEST_F(Commands, CaptureEndsOnSigtermAndGivesTheCaptureBack) {
  auto run = Start({"capture", "--cache", cache, "--to", dest, "--idle", "60", "--state-dir", dir.Path()});
  ASSERT_TRUE(WaitWatching());
  // Default 0, so a missing key fails this check as well.
  EXPECT_NE(IniFile(dir / "FINI.ini").ReadInteger("Form", "translate", 0), 0);
  ASSERT_EQ(::kill(ChildPid(), SIGTERM), 0);
  // Bounds the wait so a capture that ignores SIGTERM fails the test instead of hanging it.
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  const Result r = run.get();
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(IniFile(dir / "FINI.ini").ReadInteger("Form", "translate", -1), 0);
}

TEST_F(Commands, CaptureUsage) {
  // Each run is bad usage: no --to, a cache folder that does not exist, and a links line with too
  // few fields.
  EXPECT_EQ(Run({"capture", "--cache", cache}).rc, 2);
  EXPECT_EQ(Run({"capture", "--cache", dir / "missing", "--to", dest}).rc, 2);
  ASSERT_TRUE(WriteFileAtomic(dir / "bad.tsv", "only\ttwo\n"));
  EXPECT_EQ(Run({"capture", "--cache", cache, "--to", dest, "--links", "bad.tsv"}).rc, 2);
}

}  // namespace
}  // namespace korvane
