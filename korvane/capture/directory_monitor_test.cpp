// The monitor on real folders and real inotify, delivering to a queued UI thread.
#include "korvane/capture/directory_monitor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/support/test_folder.h"
#include "common/ui_thread.h"

namespace korvane::capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts what the worker hands over, so a test can stop while a batch waits.
class CountingUiThread : public UiThread {
 public:
  // Post counts every hand-over before queueing it, so a test can see that the worker has read a
  // batch while the queue has not yet run it; the counter is atomic because the worker thread
  // calls Post.
  void Post(std::function<void()> fn) override {
    ++posted;
    queue.Post(std::move(fn));
  }
  void Invoke(std::function<void()> fn) override { queue.Invoke(std::move(fn)); }
  QueuedUiThread queue;
  std::atomic<int> posted{0};
};

// Each test gets a fresh folder "watched/" with the monitor pointed at it, and handlers that
// record every report as text in events, in delivery order, so a test compares the whole sequence.
class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    root = dir / "watched/";
    fs::create_directory(root);
    ASSERT_TRUE(monitor.SetPath(root));
    monitor.OnCreated = [this](DirectoryMonitor&, const std::string& n) { events.push_back("created " + n); };
    monitor.OnDeleted = [this](DirectoryMonitor&, const std::string& n) { events.push_back("deleted " + n); };
    monitor.OnModified = [this](DirectoryMonitor&, const std::string& n) {
      events.push_back("modified " + n);
    };
    monitor.OnRenamed = [this](DirectoryMonitor&, const std::string& a, const std::string& b) {
      events.push_back("renamed " + a + " " + b);
    };
  }
  // Stopping here, while events still exists, matters: Stop may deliver a batch the worker already
  // read, and that delivery writes into events, which is destroyed before the monitor.
  void TearDown() override { monitor.Stop(); }

  void Write(const std::string& rel, const std::string& content) {
    ASSERT_TRUE(WriteFileAtomic(root + rel, content));
  }
  // Runs queued hand-overs on this thread until at least n reports have arrived, giving up after
  // 10 s; the tests treat a false result as a timeout.
  bool WaitFor(std::size_t n) {
    return ui.queue.RunUntil([&] { return events.size() >= n; }, 10s);
  }

  TestFolder dir;
  std::string root;
  CountingUiThread ui;
  DirectoryMonitor monitor{ui};
  std::vector<std::string> events;
};

// Trailing slashes are trimmed and one is added back, so "watched//" gives the same Path as root;
// a missing folder still returns success and leaves Path unchanged.
TEST_F(Monitor, PathKeepsOneTrailingSlashAndIgnoresAMissingFolder) {
  ASSERT_TRUE(monitor.SetPath(dir / "watched//"));
  EXPECT_EQ(monitor.Path(), root);
  ASSERT_TRUE(monitor.SetPath(dir / "missing"));
  EXPECT_EQ(monitor.Path(), root);
}

TEST_F(Monitor, ARenameIsOneEventWithBothNames) {
  Write("old.flv", "x");
  monitor.Filters = WatchFileName;
  ASSERT_TRUE(monitor.Start());
  ASSERT_TRUE(monitor.Active());
  fs::rename(root + "old.flv", root + "new.flv");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(events, (std::vector<std::string>{"renamed old.flv new.flv"}));
}

TEST_F(Monitor, ARenameSplitAcrossTwoReadsIsStillOneRename) {
  // Names so long that one read holds only one record: the rename's halves come in two reads.
  const std::string from(150, 'a'), to(150, 'b');
  Write(from, "x");
  monitor.Filters = WatchFileName;
  // Start raises this to the longest possible record (the event header plus NAME_MAX + 1); a
  // 150-byte name makes each record more than half of that, so a read holds only one and the
  // worker must wait for the "moved to" half.
  monitor.ReadBufferBytes = 1;
  ASSERT_TRUE(monitor.Start());
  fs::rename(root + from, root + to);
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(events, (std::vector<std::string>{"renamed " + from + " " + to}));
}

// The lone "moved from" is held for up to 200 ms waiting for a partner; when none comes, Dispatch
// finds no pair and reports a delete.
TEST_F(Monitor, AMoveOutOfTheTreeIsADeleteOnceThePartnerWaitEnds) {
  Write("clip", "x");
  monitor.Filters = WatchFileName;
  ASSERT_TRUE(monitor.Start());
  fs::rename(root + "clip", dir / "elsewhere");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(events, (std::vector<std::string>{"deleted clip"}));
}

TEST_F(Monitor, AMoveAcrossSubfoldersKeepsTheirNames) {
  fs::create_directories(root + "a/deep");
  fs::create_directory(root + "b");
  std::FILE* f = std::fopen((root + "a/deep/clip").c_str(), "w");
  std::fclose(f);
  monitor.WatchSubtree = true;
  monitor.Filters = WatchFileName | WatchDirName;
  ASSERT_TRUE(monitor.Start());
  fs::rename(root + "a/deep/clip", root + "b/clip");
  fs::rename(root + "a/deep", root + "b/deeper");
  // The watch on "a/deep" keeps its descriptor; the rename above rewrote its folder name to
  // "b/deeper/", so this move's "moved to" half is named b/deeper/clip.
  fs::rename(root + "b/clip", root + "b/deeper/clip");  // names follow the moved folder
  ASSERT_TRUE(WaitFor(3));
  EXPECT_EQ(events, (std::vector<std::string>{"renamed a/deep/clip b/clip", "renamed a/deep b/deeper",
                                              "renamed b/clip b/deeper/clip"}));
}

// The move gives a single "moved to" for "tree"; WatchNewFolder then lists entries sorted by name,
// reporting each before descending into it, which yields the six creates in this order.
TEST_F(Monitor, AFolderTreeMovedInIsReportedFolderFirstAndWatchedAtOnce) {
  const std::string outside = dir / "tree/";
  fs::create_directories(outside + "s/t");
  ASSERT_TRUE(WriteFileAtomic(outside + "a.mp3", "a"));
  ASSERT_TRUE(WriteFileAtomic(outside + "s/b.mp3", "b"));
  ASSERT_TRUE(WriteFileAtomic(outside + "s/t/c.mp3", "c"));
  monitor.WatchSubtree = true;
  monitor.Filters = WatchFileName | WatchDirName;
  ASSERT_TRUE(monitor.Start());
  fs::rename(outside, root + "tree");
  ASSERT_TRUE(WaitFor(6));
  // Removing a file two levels down proves that tree/s/t got its watch during the move, not only a
  // report.
  fs::remove(root + "tree/s/t/c.mp3");
  ASSERT_TRUE(WaitFor(7));
  EXPECT_EQ(events, (std::vector<std::string>{"created tree", "created tree/a.mp3", "created tree/s",
                                              "created tree/s/b.mp3", "created tree/s/t",
                                              "created tree/s/t/c.mp3", "deleted tree/s/t/c.mp3"}));
}

// Dispatch keeps only the characters before the first NUL of each record's padded name, so the
// short names here must not pick up padding or a neighbour's bytes.
TEST_F(Monitor, NamesArriveExactly) {
  monitor.Filters = WatchFileName;
  ASSERT_TRUE(monitor.Start());
  // inotify pads names to a multiple of four bytes; neighbours in one batch must not leak in.
  const std::vector<std::string> names{"ab", "abcd", "abcdefgh", "x", "Видео клип (1).flv", "a b\tc"};
  for (const auto& n : names) ::close(::open((root + n).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  std::vector<std::string> expected;
  for (const auto& n : names) expected.push_back("created " + n);
  ASSERT_TRUE(WaitFor(expected.size()));
  EXPECT_EQ(events, expected);
}

// The same actions under each filter: what each reports, in order.
TEST_F(Monitor, EachFilterReportsItsKindOfChange) {
  struct Case {
    WatchFilters filters;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {WatchFileName, {"created n1", "renamed n1 n2", "deleted n2"}},
      {WatchDirName, {"created nd", "deleted nd"}},
      {WatchSize, {"modified e"}},
      {WatchLastWrite, {"modified e"}},
      {WatchAttributes, {"modified e"}},
      {WatchSecurity, {"modified e"}},
      {WatchLastAccess, {"modified e"}},
      {WatchCreation, {"created nd", "created n1"}},
  };
  // The file e exists before every case; each case restarts the monitor with one filter and
  // performs the same directory create, file create, append, chmod, read, rename and removals.
  Write("e", "existing");
  for (const Case& c : cases) {
    // Tags any failure with the numeric filter of the case.
    SCOPED_TRACE(c.filters);
    events.clear();
    monitor.Filters = c.filters;
    ASSERT_TRUE(monitor.Start());
    ASSERT_TRUE(monitor.Active());
    fs::create_directory(root + "nd");
    ::close(::open((root + "n1").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    {
      int fd = ::open((root + "e").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_EQ(::write(fd, "+", 1), 1);
      ::close(fd);
    }
    ::chmod((root + "e").c_str(), 0600);
    {
      char b[4];
      int fd = ::open((root + "e").c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GT(::read(fd, b, sizeof b), 0);
      ::close(fd);
    }
    fs::rename(root + "n1", root + "n2");
    fs::remove(root + "n2");
    fs::remove(root + "nd");
    ASSERT_TRUE(WaitFor(c.expected.size()));
    monitor.Stop();
    // Runs any hand-over still queued after the stop; it finds nothing to deliver, so events shows
    // exactly what was reported, and no stale batch reaches the next case.
    ui.queue.RunPending();
    EXPECT_EQ(events, c.expected);
  }
}

// No filter gives a kernel mask of 0, so Start returns success before opening any descriptor and
// the monitor stays inactive.
TEST_F(Monitor, NoFilterLeavesItInactiveWithoutError) {
  monitor.Filters = 0;
  EXPECT_TRUE(monitor.Start());
  EXPECT_FALSE(monitor.Active());
}

// The root is removed after SetPath accepted it, so the first inotify_add_watch fails with ENOENT;
// for the root itself that is a failure carrying the system's message.
TEST_F(Monitor, AFolderThatCannotBeWatchedGivesTheSystemsText) {
  DirectoryMonitor other(ui);
  ASSERT_TRUE(other.SetPath(root));
  fs::remove(root);
  const Result<void> started = other.Start();
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("No such file or directory"), std::string::npos) << started.error();
  EXPECT_FALSE(other.Active());
}

// The second Stop returns at once because the monitor is no longer active; the write afterwards
// shows no session is left to report.
TEST_F(Monitor, StoppingTwiceDoesNothingTheSecondTime) {
  ASSERT_TRUE(monitor.Start());
  monitor.Stop();
  monitor.Stop();
  EXPECT_FALSE(monitor.Active());
  Write("after", "x");
  ui.queue.RunUntil([] { return false; }, 100ms);
  EXPECT_TRUE(events.empty());
}

// All three creates may arrive in one batch; the Stop inside the first handler sets halted, so
// Dispatch skips the rest and the stop completes after the handler returns; Active is already
// false inside.
TEST_F(Monitor, AStopInsideAHandlerDeliversNothingMore) {
  monitor.Filters = WatchFileName;
  bool activeInside = true;
  monitor.OnCreated = [&](DirectoryMonitor& m, const std::string& n) {
    events.push_back("created " + n);
    m.Stop();
    activeInside = m.Active();
  };
  ASSERT_TRUE(monitor.Start());
  for (const char* n : {"1", "2", "3"})
    ::close(::open((root + n).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  ASSERT_TRUE(WaitFor(1));
  ui.queue.RunUntil([] { return false; }, 200ms);
  EXPECT_EQ(events, (std::vector<std::string>{"created 1"}));
  EXPECT_FALSE(activeInside);
  EXPECT_FALSE(monitor.Active());
}

// Start finds the session stopped inside this handler and completes its stop first; the worker is
// not blocked because the stop signal ends its wait, and Deliver then sees stopping_ already
// cleared.
TEST_F(Monitor, AStartInsideAHandlerCompletesTheStopFirst) {
  monitor.Filters = WatchFileName;
  int restarts = 0;
  monitor.OnCreated = [&](DirectoryMonitor& m, const std::string& n) {
    events.push_back("created " + n);
    if (restarts++ == 0) {
      m.Stop();
      EXPECT_TRUE(m.Start());
    }
  };
  ASSERT_TRUE(monitor.Start());
  ::close(::open((root + "1").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  ASSERT_TRUE(WaitFor(1));
  EXPECT_TRUE(monitor.Active());
  ::close(::open((root + "2").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  ASSERT_TRUE(WaitFor(2));
  EXPECT_EQ(events, (std::vector<std::string>{"created 1", "created 2"}));
}

// Waits without running the queue until the worker has posted, so the batch is pending; Stop then
// joins the worker, sees the pending batch and delivers it itself.
TEST_F(Monitor, ABatchReadBeforeTheStopIsStillDelivered) {
  monitor.Filters = WatchFileName;
  ASSERT_TRUE(monitor.Start());
  ::close(::open((root + "late").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ui.posted == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(ui.posted, 1);
  EXPECT_TRUE(events.empty());
  monitor.Stop();  // delivers the batch itself
  EXPECT_EQ(events, (std::vector<std::string>{"created late"}));
  ui.queue.RunPending();  // the hand-over that was queued finds nothing left
  EXPECT_EQ(events.size(), 1u);
}

// Names match exactly, case included.
TEST_F(Monitor, FilterNames) {
  EXPECT_EQ(WatchFilterNamed("nfSIZE"), WatchSize);
  EXPECT_EQ(WatchFilterNamed("nfSECURITY"), WatchSecurity);
  EXPECT_EQ(WatchFilterNamed("nfsize"), std::nullopt);
}

}  // namespace
}  // namespace korvane::capture
