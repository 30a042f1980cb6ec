/*
 * Tests the own-download file rules on real files in a fresh TestFolder per test. OwnRow builds an
 * own row whose path is folder/name and whose partial path adds ".part". Each test then writes
 * files, calls one rule and checks both the disk and the row's fields. The quit test deletes the
 * engine's copies itself to play the engine's clean-up.
 */
#include "korvane/rules/own_download_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

namespace fs = std::filesystem;

// Only own rows are touched by the quit, start and resume rules, so tests that need a page's row
// clear own afterwards.
DownloadRow OwnRow(const TestFolder& folder, const std::string& name, DownloadState state) {
  DownloadRow row;
  row.own = true;
  row.state = state;
  row.name = name;
  row.path = folder / name;
  row.partPath = row.path + ".part";
  return row;
}

std::optional<std::string> Content(const std::string& path) { return ReadWholeFile(path); }

// The second case finds its path taken by another file, completes under "taken (2).bin", and
// leaves that other file's content intact.
TEST(OwnDownloadFiles, CompletionTakesTheNameOrTheNextFreeOne) {
  TestFolder folder;
  struct Case {
    const char* name;
    const char* taken;  // a file that took the name meanwhile, or null
    bool completes;
    const char* finalName;
  } cases[] = {
      {"free.bin", nullptr, true, "free.bin"},
      {"taken.bin", "someone else's", true, "taken (2).bin"},
  };
  for (const Case& c : cases) {
    DownloadRow row = OwnRow(folder, c.name, DownloadState::Running);
    ASSERT_TRUE(WriteFileAtomic(row.partPath, "bytes"));
    if (c.taken) {
      ASSERT_TRUE(WriteFileAtomic(row.path, c.taken));
    }
    EXPECT_EQ(CompleteOwnFile(row), c.completes) << c.name;
    EXPECT_EQ(row.name, c.finalName) << c.name;
    EXPECT_EQ(row.path, folder / c.finalName) << c.name;
    EXPECT_EQ(Content(row.path), "bytes") << c.name;
    EXPECT_FALSE(fs::exists(folder / (std::string(c.name) + ".part"))) << c.name;
    // Checks that the reservation of the second name is removed after the move, not left beside
    // the finished file.
    EXPECT_FALSE(fs::exists(row.path + ".part")) << c.name;  // the second name's reservation goes
    if (c.taken) {
      EXPECT_EQ(Content(folder / c.name), c.taken) << c.name;
    }
  }
  // Without its partial file there is nothing to complete, and it says why.
  DownloadRow gone = OwnRow(folder, "gone.bin", DownloadState::Running);
  // Its partial file was never written, so the move fails for a reason other than a taken path:
  // the reason is filled in and nothing appears at the path.
  EXPECT_FALSE(CompleteOwnFile(gone));
  EXPECT_FALSE(gone.reason.empty());
  EXPECT_FALSE(fs::exists(gone.path));
}

TEST(OwnDownloadFiles, FreshStartHoldsTheNameOrMovesToTheNextFreeOne) {
  TestFolder folder;
  DownloadRow kept = OwnRow(folder, "kept.bin", DownloadState::Failed);
  ASSERT_TRUE(PrepareFreshStart(kept));
  EXPECT_EQ(kept.path, folder / "kept.bin");
  EXPECT_TRUE(fs::exists(kept.partPath));  // held again while it runs
  // The second call finds the path still free and the partial file already present, and succeeds
  // again.
  ASSERT_TRUE(PrepareFreshStart(kept));    // already held is fine

  DownloadRow taken = OwnRow(folder, "taken.bin", DownloadState::Failed);
  ASSERT_TRUE(WriteFileAtomic(taken.path, "another file"));
  ASSERT_TRUE(WriteFileAtomic(taken.partPath, "old bytes"));
  ASSERT_TRUE(WriteFileAtomic(EngineBytesPath(taken.partPath), "old engine bytes"));
  // The path is taken, so the old partial file and the engine's bytes are removed and the row
  // moves to the next free name with its own partial file.
  ASSERT_TRUE(PrepareFreshStart(taken));
  EXPECT_EQ(taken.name, "taken (2).bin");
  EXPECT_EQ(taken.partPath, folder / "taken (2).bin.part");
  EXPECT_TRUE(fs::exists(taken.partPath));
  EXPECT_FALSE(fs::exists(folder / "taken.bin.part"));
  EXPECT_FALSE(fs::exists(folder / "taken.bin.part.download"));
  EXPECT_EQ(Content(folder / "taken.bin"), "another file");

  DownloadRow nowhere = OwnRow(folder, "x.bin", DownloadState::Failed);
  ASSERT_TRUE(WriteFileAtomic(nowhere.path, "there"));
  // Per this test, a name holding a slash makes the reservation fail, so no free name is found.
  nowhere.name = "bad/name";
  EXPECT_FALSE(PrepareFreshStart(nowhere));
  EXPECT_FALSE(nowhere.reason.empty());
}

// Quit with downloads running: their bytes outlive the engine's clean-up and come back at the
// next start, but only where they hold more than the partial file.
TEST(OwnDownloadFiles, BytesOfRunningDownloadsSurviveQuitAndComeBack) {
  TestFolder folder;
  DownloadRow running = OwnRow(folder, "running.bin", DownloadState::Running);
  DownloadRow paused = OwnRow(folder, "paused.bin", DownloadState::Paused);
  DownloadRow failed = OwnRow(folder, "failed.bin", DownloadState::Failed);
  DownloadRow theirs = OwnRow(folder, "theirs.bin", DownloadState::Running);
  theirs.own = false;
  for (const DownloadRow* row : {&running, &paused, &failed, &theirs}) {
    ASSERT_TRUE(CreateNewFile(row->partPath));
    ASSERT_TRUE(WriteFileAtomic(EngineBytesPath(row->partPath), "engine bytes of " + row->name));
  }
  // Only the running and paused own rows have their engine bytes kept; the failed row and the
  // page's row keep their empty partial files.
  KeepEngineBytesAtQuit({running, paused, failed, theirs});
  for (const DownloadRow* row : {&running, &paused, &failed, &theirs})
    fs::remove(EngineBytesPath(row->partPath));  // what the engine does as the profile goes
  EXPECT_EQ(Content(running.partPath), "engine bytes of running.bin");
  EXPECT_EQ(Content(paused.partPath), "engine bytes of paused.bin");
  EXPECT_EQ(Content(failed.partPath), "");
  EXPECT_EQ(Content(theirs.partPath), "");
  EXPECT_FALSE(fs::exists(running.partPath + ".held"));

  // A start after a crash: the engine's bytes are still there.
  DownloadRow more = OwnRow(folder, "more.bin", DownloadState::Failed);
  DownloadRow fewer = OwnRow(folder, "fewer.bin", DownloadState::Failed);
  // Plays a crash: both copies are present at start. more has 2 bytes against the engine's 5, and
  // fewer has 5 against 2.
  ASSERT_TRUE(WriteFileAtomic(more.partPath, "12"));
  ASSERT_TRUE(WriteFileAtomic(EngineBytesPath(more.partPath), "12345"));
  ASSERT_TRUE(WriteFileAtomic(fewer.partPath, "12345"));
  ASSERT_TRUE(WriteFileAtomic(EngineBytesPath(fewer.partPath), "12"));
  std::vector<DownloadRow> rows = {more, fewer};
  TakeBackEngineBytes(rows);
  // received follows the taken-back file: "12345" is 5 bytes.
  EXPECT_EQ(rows[0].received, 5);
  EXPECT_EQ(Content(more.partPath), "12345");
  EXPECT_EQ(Content(fewer.partPath), "12345");
  EXPECT_FALSE(fs::exists(EngineBytesPath(more.partPath)));
  EXPECT_FALSE(fs::exists(EngineBytesPath(fewer.partPath)));

  // Removes the partial file and any engine copy beside it.
  RemovePartialBytes(more.partPath);
  EXPECT_FALSE(fs::exists(more.partPath));
}

TEST(OwnDownloadFiles, ResumableOnlyFromSomeButNotAllOfAKnownTotal) {
  TestFolder folder;
  // A 5-byte partial file shared by every case, each checked against its own total.
  ASSERT_TRUE(WriteFileAtomic(folder / "f.bin.part", "12345"));
  struct Case {
    const char* name;
    bool own;
    DownloadState state;
    std::int64_t total;
    bool resumable;
  } cases[] = {
      {"some of it", true, DownloadState::Failed, 10, true},
      {"all of it", true, DownloadState::Failed, 5, false},
      {"unknown total", true, DownloadState::Failed, -1, false},
      {"a page's", false, DownloadState::Failed, 10, false},
      {"still running", true, DownloadState::Running, 10, false},
  };
  for (const Case& c : cases) {
    DownloadRow row = OwnRow(folder, "f.bin", c.state);
    row.own = c.own;
    row.total = c.total;
    EXPECT_EQ(ResumableOnDisk(row), c.resumable) << c.name;
  }
  // No partial file exists for this name, so its size reads as missing and nothing is resumable.
  DownloadRow empty = OwnRow(folder, "none.bin", DownloadState::Failed);
  empty.total = 10;
  EXPECT_FALSE(ResumableOnDisk(empty));
}

}  // namespace
}  // namespace korvane::rules
