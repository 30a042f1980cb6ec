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
  WriteFileAtomic(state / "data.dat", "http://old.test/\r\nsecond line\r\n");
  ASSERT_TRUE(OpenInNewWindow("http://vk.test/video.php?id=1", state.Path(), "/opt/k/", launcher));
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "http://vk.test/video.php?id=1\r\n");
  EXPECT_EQ(launcher.started, std::vector<std::string>{"/opt/k/korvane"});

  EXPECT_EQ(TakeNewWindowAddress(state.Path()), "http://vk.test/video.php?id=1");
  EXPECT_EQ(*ReadWholeFile(state / "data.dat"), "");
  EXPECT_EQ(TakeNewWindowAddress(state.Path()), "");
}

TEST(OpenInNewWindow, UnwritableFileStartsNothing) {
  RecordingLauncher launcher;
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
  EXPECT_TRUE(ui.RunUntil([&] { return workerDone; }, std::chrono::seconds(10)));
  worker.join();
  EXPECT_EQ(value, 7);
  ui.Invoke([&] { value = 8; });  // on the UI thread itself: runs at once
  EXPECT_EQ(value, 8);
}

}  // namespace
}  // namespace korvane
