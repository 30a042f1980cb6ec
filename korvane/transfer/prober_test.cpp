/*
 * Runs a real Prober against nginx. A QueuedUiThread executes the posted completions, and
 * RecordingTarget captures what FinishBatch applies, remembers and redraws. The tests cover
 * concurrent batches, result positions, the waiting fourth batch, stopping on a generation change
 * and stopping on destruction.
 */
#include "korvane/transfer/prober.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "korvane/links/media_link.h"
#include "korvane/transfer/probe_test_support.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

struct RecordingTarget : ProbeTarget {
  void ApplyProbeResult(std::size_t p, const std::string& f, const std::string& s,
                        const std::string& k) override {
    applied.emplace_back(p, f, s, k);
  }
  void RememberProbeResults(std::vector<std::string> lines) override {
    // Inserting each line at the front mirrors InsertFront, so the newest line comes first.
    for (auto& line : lines) remembered.insert(remembered.begin(), line);
  }
  void RedrawPane() override { ++redraws; }
  std::vector<std::tuple<std::size_t, std::string, std::string, std::string>> applied;
  std::vector<std::string> remembered;  // newest first, as the cache holds them
  int redraws = 0;
};

// UnprobedLinks for these addresses; record k's Size line holds positions[k].
std::vector<std::string> Unprobed(const std::vector<std::string>& addresses,
                                  const std::vector<int>& positions) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < addresses.size(); ++k) {
    std::vector<std::string> r(LinkFieldCount);
    r[FieldLine(0, LinkField::Address)] = addresses[k];
    r[FieldLine(0, LinkField::Size)] = std::to_string(positions[k]);
    lines.insert(lines.end(), r.begin(), r.end());
  }
  return lines;
}

class ProberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start()) << server_.Error();
    testing::WriteProbeFiles(server_);
    // Writes files 0.mp4 to 6.mp4, each 100 + i bytes long, so the probed size identifies the
    // file.
    for (std::size_t i = 0; i < 7; ++i)
      server_.WriteFile("media/" + std::to_string(i) + ".mp4", std::string(100 + i, 'x'));
  }
  // Three threads and default HTTP options.
  ProbeSettings Settings() { return {testing::ShippedTables(), {}, 3}; }
  std::string Media(int i) { return server_.Url("/media/" + std::to_string(i) + ".mp4"); }

  testing::NginxServer server_{testing::ProbeServerConfig()};
  ProbeGenerationCounter generation{1};
  QueuedUiThread ui;
  RecordingTarget target;
};

TEST_F(ProberTest, SixRecordsStartThreeBatchesAtOnceAndApplyAtTheirPositions) {
  Prober prober(target, generation, ui, Settings());
  std::vector<std::string> addresses;
  for (int i = 0; i < 6; ++i) addresses.push_back(Media(i));
  // Six records form batches of one, two and three, so all three start at once.
  const std::vector<int> positions = {0, 2, 3, 5, 7, 8};  // cached records lie between them
  prober.Start(Unprobed(addresses, positions));
  EXPECT_EQ(prober.QueuedKeys().size(), 3u);
  EXPECT_EQ(prober.StartedKeys().size(), 3u);
  EXPECT_EQ(prober.RunningThreads(), 3u);
  ASSERT_TRUE(ui.RunUntil([&] { return prober.Idle(); }, 20s));

  ASSERT_EQ(target.applied.size(), 6u);
  // Batches finish in any order, so the results are sorted by position before comparison.
  std::sort(target.applied.begin(), target.applied.end());
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(target.applied[i], std::make_tuple(std::size_t(positions[i]), std::string("-"),
                                                 std::to_string(100 + i), std::string("mp4")));
  // One redraw per batch.
  EXPECT_EQ(target.redraws, 3);
  ASSERT_EQ(target.remembered.size(), 6u);
  EXPECT_NE(std::find(target.remembered.begin(), target.remembered.end(),
                      Media(3) + "@@#$%^&*(" + Media(3) + "@@#$%^&*(103@@#$%^&*(mp4"),
            target.remembered.end());
}

// Seven records form batches {0,1}, {1,2}, {3,3} and {6,1}; the last starts only after one of the
// first three ends.
TEST_F(ProberTest, SevenRecordsRunTheFourthBatchAfterOneEndsAndEachBatchOnce) {
  Prober prober(target, generation, ui, Settings());
  std::vector<std::string> addresses;
  for (int i = 0; i < 6; ++i) addresses.push_back(Media(i));
  addresses.push_back(server_.Url("/tomissing"));
  prober.Start(Unprobed(addresses, {0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(prober.QueuedKeys().size(), 4u);
  EXPECT_EQ(prober.StartedKeys().size(), 3u);
  ASSERT_TRUE(ui.RunUntil([&] { return prober.Idle(); }, 20s));

  std::set<std::size_t> positions;
  for (const auto& a : target.applied) positions.insert(std::get<0>(a));
  EXPECT_EQ(target.applied.size(), 7u);
  EXPECT_EQ(positions.size(), 7u);
  EXPECT_EQ(target.redraws, 4);
  // The redirected-then-missing record: its final address is where it ended.
  auto last =
      std::find_if(target.applied.begin(), target.applied.end(), [](auto& a) { return std::get<0>(a) == 6; });
  EXPECT_EQ(std::get<1>(*last), server_.Url("/missing.mp4"));
  EXPECT_EQ(std::get<2>(*last), "99000000000");
  // Seven addresses, one redirect: eight requests, none twice.
  const std::string log = server_.AccessLog();
  // Six media files, /tomissing and its redirect to /missing.mp4 make eight requests. A batch run
  // twice would add log lines.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8);
}

TEST_F(ProberTest, ARefreshWhileProbingStopsTheBatchAndDeliversNothing) {
  Prober prober(target, generation, ui, Settings());
  // Batches: [fast], [slow, never-asked].
  prober.Start(Unprobed({Media(0), server_.Url("/slow/s.htm"), server_.Url("/media/never.mp4")}, {0, 1, 2}));
  ASSERT_TRUE(ui.RunUntil([&] { return target.applied.size() == 1; }, 10s));
  std::this_thread::sleep_for(200ms);  // the slow body is trickling in
  auto start = std::chrono::steady_clock::now();
  // Bumping the generation makes the running job stale; its probe of the slow body must stop long
  // before the roughly 205 seconds the body would take.
  ++generation;
  ASSERT_TRUE(ui.RunUntil([&] { return prober.RunningThreads() == 0; }, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(target.applied.size(), 1u);
  EXPECT_EQ(target.redraws, 1);
  // The batch stopped before reaching its second address, so never.mp4 was never requested.
  EXPECT_EQ(server_.AccessLog().find("never"), std::string::npos);
}

TEST_F(ProberTest, DestroyingTheProberStopsRunningWorkers) {
  auto start = std::chrono::steady_clock::now();
  {
    // Destruction sets closing_ and joins the worker, which stops mid-body.
    Prober prober(target, generation, ui, Settings());
    prober.Start(Unprobed({server_.Url("/slow/s.htm")}, {0}));
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ui.RunPending();  // a late completion finds no prober and does nothing
  EXPECT_TRUE(target.applied.empty());
}

}  // namespace
}  // namespace korvane
