#include "korvane/transfer/probe_connections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "korvane/transfer/probe_address.h"
#include "korvane/transfer/probe_test_support.h"

namespace korvane {
namespace {

// More workers than slots, each borrowing several times and probing on what it was lent: never
// more handles than slots, never one handle in two workers at once, and every probe answered
// through the shared DNS cache.
TEST(ProbeConnections, LendsEachOfItsHandlesToOneWorkerAtATime) {
  testing::NginxServer server(testing::ProbeServerConfig());
  ASSERT_TRUE(server.Start()) << server.Error();
  testing::WriteProbeFiles(server);
  HttpOptions options;
  options.resolve = {server.ResolveEntry("media.test")};
  ProbeConnections connections(options, 3);
  const ProbeTables tables = testing::ShippedTables();

  std::mutex mutex;
  std::set<CurlHandle*> seen, lent;
  std::size_t mostLent = 0;
  std::atomic<int> typed{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 6; ++w)
    workers.emplace_back([&] {
      for (int round = 0; round < 4; ++round) {
        ProbeConnections::Lease lease = connections.Borrow();
        {
          std::lock_guard lock(mutex);
          EXPECT_TRUE(lent.insert(&lease.Handle()).second) << "a handle lent twice";
          seen.insert(&lease.Handle());
          mostLent = std::max(mostLent, lent.size());
        }
        auto out = ProbeAddress(lease.Handle(), server.UrlFor("media.test", "/plain/sig.bin"), tables,
                                [] { return false; });
        if (out && out->kind == "mp4") ++typed;
        std::lock_guard lock(mutex);
        lent.erase(&lease.Handle());
      }
    });
  for (auto& t : workers) t.join();
  EXPECT_EQ(typed.load(), 24);
  EXPECT_LE(seen.size(), 3u);
  EXPECT_LE(mostLent, 3u);
}

}  // namespace
}  // namespace korvane
