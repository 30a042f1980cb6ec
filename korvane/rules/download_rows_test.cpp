/*
 * Exercises DownloadRows and the free row helpers on in-memory rows, plus one round trip of
 * SaveText through a file and back through Load in a test folder. Row sets only name, state,
 * received and total, so every other field keeps its default, such as sampleMs -1 and stream
 * false.
 */
#include "korvane/rules/download_rows.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

DownloadRow Row(std::string name, DownloadState state, std::int64_t received = 0, std::int64_t total = -1) {
  DownloadRow r;
  r.name = std::move(name);
  r.state = state;
  r.received = received;
  r.total = total;
  return r;
}

// Rows added a, b, c, d come back d first; only a and b count toward the overall percent, since c
// has no total and d is finished.
TEST(DownloadRows, NewestFirstAndCounts) {
  DownloadRows rows;
  const auto a = rows.Add(Row("a", DownloadState::Running, 50, 100));
  const auto b = rows.Add(Row("b", DownloadState::Running, 0, 300));
  rows.Add(Row("c", DownloadState::Running, 10));  // unknown total: not in the percentage
  rows.Add(Row("d", DownloadState::Finished, 5, 5));
  ASSERT_EQ(rows.Rows().size(), 4u);
  EXPECT_EQ(rows.Rows().front().name, "d");
  EXPECT_EQ(rows.Rows().back().name, "a");
  EXPECT_EQ(rows.RunningCount(), 3);
  // 50 of 400 is 12; 50 of 100 after b goes; -1 once no running row has a total.
  EXPECT_EQ(rows.OverallPercent(), 50 * 100 / 400);
  rows.Remove(b);
  EXPECT_EQ(rows.OverallPercent(), 50);
  rows.Remove(a);
  EXPECT_EQ(rows.OverallPercent(), -1);
  EXPECT_EQ(rows.Find(a), nullptr);
}

TEST(DownloadRows, SpeedAndTimeLeft) {
  DownloadRows rows;
  const auto id = rows.Add(Row("x", DownloadState::Running, 0, 10'000'000));
  // This first call only sets the sample: 0 bytes at 1000 ms.
  rows.Progress(id, 0, 10'000'000, 1000);
  // 200 ms after the sample is under the half second, so speed stays 0 and no time left shows.
  rows.Progress(id, 500'000, 10'000'000, 1200);  // too soon for a sample
  EXPECT_EQ(rows.Find(id)->bytesPerSecond, 0);
  EXPECT_EQ(TimeLeftText(*rows.Find(id)), "");
  // 1,000,000 bytes over 1000 ms give exactly 1,000,000 B/s, and 9,000,000 bytes left take 9 s.
  rows.Progress(id, 1'000'000, 10'000'000, 2000);
  EXPECT_DOUBLE_EQ(rows.Find(id)->bytesPerSecond, 1'000'000);
  EXPECT_EQ(TimeLeftText(*rows.Find(id)), "0:09");
  // At 1 B/s, 3723 bytes left are 3723 s: 1 h, 2 min, 3 s.
  rows.Find(id)->bytesPerSecond = 1;
  rows.Find(id)->received = 10'000'000 - 3723;
  EXPECT_EQ(TimeLeftText(*rows.Find(id)), "1:02:03");
  // Only running rows show a time left.
  rows.Find(id)->state = DownloadState::Paused;
  EXPECT_EQ(TimeLeftText(*rows.Find(id)), "");
}

TEST(DownloadRows, StateTextsAndPercent) {
  auto failed = Row("f", DownloadState::Failed);
  failed.reason = "HTTP 404";
  const std::pair<DownloadRow, std::string> cases[] = {{Row("r", DownloadState::Running), "Загрузка"},
                                                       {Row("p", DownloadState::Paused), "Пауза"},
                                                       {Row("d", DownloadState::Finished), "Готово"},
                                                       {failed, "Ошибка: HTTP 404"},
                                                       {Row("c", DownloadState::Cancelled), "Отменено"}};
  for (const auto& [row, text] : cases) EXPECT_EQ(DownloadStateText(row), text) << row.name;
  // 30 of 60 is 50; no total gives -1; 90 of 60 is clamped to 100; a finished empty file counts as
  // 100.
  EXPECT_EQ(RowPercent(Row("a", DownloadState::Running, 30, 60)), 50);
  EXPECT_EQ(RowPercent(Row("a", DownloadState::Running, 30)), -1);
  EXPECT_EQ(RowPercent(Row("a", DownloadState::Running, 90, 60)), 100);
  EXPECT_EQ(RowPercent(Row("a", DownloadState::Finished, 0, 0)), 100);
  // A stream's save goes by its segments while its size is unknown.
  auto stream = Row("s", DownloadState::Running, 5000);
  // 3 of 4 segments give 75; the 5000 received bytes are not used while the total is unknown.
  stream.segmentsDone = 3;
  stream.segmentsTotal = 4;
  EXPECT_EQ(RowPercent(stream), 75);
}

// Each case runs on its own list: CanRetry, CanCancel and HeldPaths are read first, then Fail and
// Cancel are applied in that order, so afterCancel is the state after both.
TEST(DownloadRows, RetryAndCancelChangeOnlyRowsTheyFit) {
  struct Case {
    const char* name;
    DownloadState state;
    bool stream;
    bool canRetry, canCancel;
    DownloadState afterFail, afterCancel;
  } cases[] = {
      {"running", DownloadState::Running, false, false, true, DownloadState::Failed, DownloadState::Cancelled},
      {"paused", DownloadState::Paused, false, false, true, DownloadState::Failed, DownloadState::Cancelled},
      {"failed", DownloadState::Failed, false, true, true, DownloadState::Failed, DownloadState::Cancelled},
      {"failed stream", DownloadState::Failed, true, false, true, DownloadState::Failed, DownloadState::Cancelled},
      {"finished", DownloadState::Finished, false, false, false, DownloadState::Finished, DownloadState::Finished},
      {"cancelled", DownloadState::Cancelled, false, false, false, DownloadState::Cancelled,
       DownloadState::Cancelled},
  };
  for (const Case& c : cases) {
    DownloadRows rows;
    auto row = Row(c.name, c.state, 10, 100);
    row.stream = c.stream;
    row.path = std::string("/d/") + c.name;
    const auto id = rows.Add(row);
    EXPECT_EQ(rows.CanRetry(id), c.canRetry) << c.name;
    EXPECT_EQ(rows.CanCancel(id), c.canCancel) << c.name;
    // A path is held only while its row is running or paused.
    EXPECT_EQ(rows.HeldPaths().count(row.path) == 1,
              c.state == DownloadState::Running || c.state == DownloadState::Paused)
        << c.name;
    rows.Fail(id, "why");
    EXPECT_EQ(rows.Find(id)->state, c.afterFail) << c.name;
    // A row that Fail leaves alone keeps its empty reason.
    EXPECT_EQ(rows.Find(id)->reason, c.afterFail == DownloadState::Failed ? "why" : "") << c.name;
    rows.Cancel(id);
    EXPECT_EQ(rows.Find(id)->state, c.afterCancel) << c.name;
  }
  // A restart runs from the bytes given, its speed measured anew.
  DownloadRows rows;
  auto failed = Row("f", DownloadState::Failed, 40, 100);
  failed.reason = "HTTP 500";
  // Non-default speed and sample, so the checks below show that Restart clears them.
  failed.bytesPerSecond = 9;
  failed.sampleMs = 5;
  const auto id = rows.Add(failed);
  // Received becomes the 30 given, not the earlier 40.
  rows.Restart(id, 30);
  const DownloadRow& again = *rows.Find(id);
  EXPECT_EQ(again.state, DownloadState::Running);
  EXPECT_EQ(again.reason, "");
  EXPECT_EQ(again.received, 30);
  EXPECT_EQ(again.bytesPerSecond, 0);
  EXPECT_EQ(again.sampleMs, -1);
}

// Each case compares all six flags at once through the defaulted operator==; flags not named are
// false.
TEST(DownloadRows, ButtonsFollowTheState) {
  struct Case {
    const char* name;
    DownloadState state;
    bool stream;
    RowButtons buttons;
  } cases[] = {
      {"running", DownloadState::Running, false, {.pause = true, .cancel = true, .folder = true}},
      {"running stream", DownloadState::Running, true, {.cancel = true, .folder = true}},
      {"paused", DownloadState::Paused, false, {.resume = true, .cancel = true, .folder = true}},
      {"failed", DownloadState::Failed, false, {.cancel = true, .retry = true, .folder = true}},
      {"failed stream", DownloadState::Failed, true, {.cancel = true, .folder = true}},
      {"finished", DownloadState::Finished, false, {.open = true, .folder = true}},
      {"cancelled", DownloadState::Cancelled, false, {}},
  };
  for (const Case& c : cases) {
    auto row = Row(c.name, c.state);
    row.stream = c.stream;
    EXPECT_EQ(ButtonsFor(row), c.buttons) << c.name;
  }
}

// Saves four rows, one of them cancelled, and loads them back in list order, newest first:
// running, failed, finished.
TEST(DownloadRows, ListSurvivesARestartAndRunningRowsComeBackInterrupted) {
  TestFolder folder;
  // The partial file holds more than the last save knew of.
  ASSERT_TRUE(WriteFileAtomic(folder / "b.mp4.part", std::string(700, 'x')));
  DownloadRows rows;
  // Blanks and quotes at the ends of the name check that quoting keeps them.
  auto done = Row(" \"odd\" name.mp3 ", DownloadState::Finished, 10, 10);
  done.path = folder / "odd.mp3";
  // Quotes and an ampersand inside the address have to come back unchanged.
  done.address = "http://h.test/a?x=1&y=\"2\"";
  auto running = Row("b.mp4", DownloadState::Running, 400, 1000);
  running.path = folder / "b.mp4";
  running.partPath = folder / "b.mp4.part";
  running.referrer = "http://h.test/page";
  running.own = true;
  auto failed = Row("c.bin", DownloadState::Failed, 0, -1);
  failed.reason = "HTTP 404";
  failed.stream = true;
  rows.Add(done);
  rows.Add(Row("gone", DownloadState::Cancelled));
  rows.Add(failed);
  rows.Add(running);
  ASSERT_TRUE(WriteFileAtomic(folder / "downloads.ini", rows.SaveText()));

  const auto back = DownloadRows::Load(folder / "downloads.ini");
  ASSERT_EQ(back.size(), 3u);  // the cancelled row is not kept
  EXPECT_EQ(back[0].name, "b.mp4");
  // Running when saved: failed with the interrupted reason, and received taken from the 700-byte
  // part file, not the saved 400.
  EXPECT_EQ(back[0].state, DownloadState::Failed);
  EXPECT_EQ(back[0].reason, InterruptedReason);
  EXPECT_EQ(back[0].received, 700);
  EXPECT_EQ(back[0].total, 1000);
  EXPECT_EQ(back[0].partPath, running.partPath);
  EXPECT_EQ(back[0].referrer, running.referrer);
  EXPECT_TRUE(back[0].own);
  // The failed stream keeps its own reason, its unknown total and its stream flag.
  EXPECT_EQ(back[1].reason, "HTTP 404");
  EXPECT_EQ(back[1].total, -1);
  EXPECT_TRUE(back[1].stream);
  EXPECT_FALSE(back[0].stream);
  EXPECT_EQ(back[2].name, done.name);
  EXPECT_EQ(back[2].address, done.address);
  EXPECT_EQ(back[2].state, DownloadState::Finished);
  EXPECT_FALSE(back[2].own);

  DownloadRows again;
  // The newer row stays on top; restored rows go below it in their loaded order.
  again.Add(Row("new", DownloadState::Running));
  again.AddRestored(back);
  EXPECT_EQ(again.Rows().front().name, "new");
  EXPECT_EQ(again.Rows().back().name, done.name);
  // A missing file gives no rows.
  EXPECT_TRUE(DownloadRows::Load(folder / "missing.ini").empty());
}

}  // namespace
}  // namespace korvane::rules
