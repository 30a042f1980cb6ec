/*
 * Tests both handover paths of OpenInNewWindow: data.dat plus a started process through
 * RecordingLauncher, and direct window opening through a subclass that accepts every address. A
 * last test checks QueuedUiThread. State lives in a TestFolder and data.dat is checked with
 * ReadWholeFile.
 */
#include "common/open_in_new_window.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/ui_thread.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

TEST(OpenInNewWindow, WritesDataDatAndStartsKorvaneBesideTheProgram) {
  TestFolder state;
  RecordingLauncher launcher;
  // The old two-line content must be replaced whole, not appended to.
  WriteFileAtomic(state / "data.dat", "http://old.test/\r\nsecond line\r\n");
  ASSERT_TRUE(OpenInNewWindow("http://vk.test/video.php?id=1", state.Path(), "/opt/k/", launcher));
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "http://vk.test/video.php?id=1\r\n");
  EXPECT_EQ(launcher.started, std::vector<std::string>{"/opt/k/korvane"});

  // Taking the address empties the file, so a second take finds nothing.
  EXPECT_EQ(TakeNewWindowAddress(state.Path()), "http://vk.test/video.php?id=1");
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "");
  EXPECT_EQ(TakeNewWindowAddress(state.Path()), "");
}

// The running program's own launcher: windows open in it, in the order they were asked for.
class WindowOpeningLauncher : public RecordingLauncher {
 public:
  bool OpenWindow(const std::string& address) override {
    windows.push_back(address);
    return true;
  }
  std::vector<std::string> windows;
};

// Address 3 carries a line break and must arrive with a blank in its place; no process is started
// and data.dat is never created.
TEST(OpenInNewWindow, InsideTheProgramEveryAddressOpensOnceWithoutFileOrProcess) {
  TestFolder state;
  WindowOpeningLauncher launcher;
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(OpenInNewWindow("http://fb.test/video.php?v=" + std::to_string(i) + (i == 3 ? "\nx" : ""),
                                state.Path(), "/opt/k/", launcher));
  EXPECT_EQ(launcher.windows,
            (std::vector<std::string>{"http://fb.test/video.php?v=1", "http://fb.test/video.php?v=2",
                                      "http://fb.test/video.php?v=3 x", "http://fb.test/video.php?v=4",
                                      "http://fb.test/video.php?v=5"}));
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_FALSE(ReadWholeFile(state / "data.dat"));
}

TEST(OpenInNewWindow, DataDatIsEmptiedOnlyOnceItsOwnAddressWasTaken) {
  TestFolder state;
  EXPECT_EQ(NewWindowAddress(state.Path()), "");
  WriteFileAtomic(state / "data.dat", "http://a.test/\r\n");
  EXPECT_EQ(NewWindowAddress(state.Path()), "http://a.test/");
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "http://a.test/\r\n");
  // Another program wrote a new address while the first was handed over: it stays.
  WriteFileAtomic(state / "data.dat", "http://b.test/\r\n");
  // A clear with a stale address leaves the newer one; only a matching address empties the file.
  ClearNewWindowAddress(state.Path(), "http://a.test/");
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "http://b.test/\r\n");
  ClearNewWindowAddress(state.Path(), "http://b.test/");
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "");
}

TEST(OpenInNewWindow, UnwritableFileStartsNothing) {
  RecordingLauncher launcher;
  // No file can be created under "/proc/no-such/", so the write fails and the launcher is never
  // asked to start anything.
  EXPECT_FALSE(OpenInNewWindow("http://a.test/", "/proc/no-such/", "/opt/k/", launcher));
  EXPECT_TRUE(launcher.started.empty());
}

TEST(QueuedUiThread, InvokeFromAWorkerWaitsForTheUiThread) {
  QueuedUiThread ui;
  int value = 0;
  bool workerDone = false;
  std::thread worker([&] {
    ui.Invoke([&] { value = 7; });
    ui.Post([&] { workerDone = true; });
  });
  // Invoke must block the worker until the UI thread has run it, so value is already 7 by the time
  // workerDone is posted.
  EXPECT_TRUE(ui.RunUntil([&] { return workerDone; }, std::chrono::seconds(10)));
  worker.join();
  EXPECT_EQ(value, 7);
  ui.Invoke([&] { value = 8; });  // on the UI thread itself: runs at once
  EXPECT_EQ(value, 8);
}

}  // namespace
}  // namespace korvane
