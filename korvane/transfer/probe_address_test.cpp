#include "korvane/transfer/probe_address.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "korvane/transfer/probe_test_support.h"

namespace korvane {
namespace {

using testing::NginxServer;

class ProbeAddressTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new NginxServer(testing::ProbeServerConfig());
    ASSERT_TRUE(server_->Start()) << server_->Error();
    testing::WriteProbeFiles(*server_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  ProbeOutcome Probe(const std::string& address) {
    HttpOptions options;
    options.resolve = {server_->ResolveEntry("media.test")};
    CurlHandle http(options);
    auto out = ProbeAddress(http, address, tables_, [] { return false; });
    EXPECT_TRUE(out);
    return out.value_or(ProbeOutcome{});
  }
  static NginxServer* server_;
  ProbeTables tables_ = testing::ShippedTables();
};
NginxServer* ProbeAddressTest::server_ = nullptr;

TEST_F(ProbeAddressTest, AnswersAndRedirects) {
  const std::string u = server_->UrlFor("media.test");
  auto at = [&](const std::string& path) { return server_->UrlFor("media.test", path); };
  struct Case {
    std::string path;
    ProbeOutcome expected;
  } cases[] = {
      // A media type: its size and kind, no body needed.
      {"/media/a.mp4", {"1234", "mp4", "-"}},
      // A type that maps to no media kind: the first body bytes decide.
      {"/plain/sig.bin", {"4000", "mp4", "-"}},
      {"/plain/noise.bin", {"4000", "-", "-"}},
      {"/plain/empty.bin", {"0", "-", "-"}},
      // A server that ignores the range sends the whole file: the same answer.
      {"/noranges/sig.bin", {"4000", "mp4", "-"}},
      // One that refuses it is asked again without.
      {"/refusesranges/sig.bin", {"4000", "mp4", "-"}},
      // A ranged answer gives the file's length in Content-Range, or none.
      {"/partial/huge", {"5000000000", "mp4", "-"}},
      {"/partial/unknown", {"99000000000", "-", "-"}},
      {"/html/page.htm", {std::to_string(3013), "htm", "-"}},
      // No Content-Length (a chunked answer).
      {"/chunked/x.bin", {"99000000000", "-", "-"}},
      // A header block larger than 1024 bytes.
      {"/big/b.flv", {"77", "flv", "-"}},
      // The size an .ator file records.
      {"/plain/x.ator", {"5000000000", "-", "-"}},
      // Redirects of every kind, absolute and relative, end at the file.
      {"/r302", {"1234", "mp4", "-"}},
      {"/r301", {"1234", "mp4", "-"}},
      {"/r307", {"1234", "mp4", "-"}},
      {"/r308", {"1234", "mp4", "-"}},
      {"/dir/relative", {"1234", "mp4", "-"}},
      // Failures keep the address reached.
      {"/missing.mp4", {"99000000000", "-", at("/missing.mp4")}},
      {"/tomissing", {"99000000000", "-", at("/missing.mp4")}},
      {"/loop", {"99000000000", "-", at("/loop")}},
      {"/mailto", {"99000000000", "-", at("/mailto")}},
      {"/noloc", {"99000000000", "-", at("/noloc")}},
  };
  for (const auto& c : cases) {
    ProbeOutcome got = Probe(at(c.path));
    EXPECT_EQ(got.size, c.expected.size) << c.path;
    EXPECT_EQ(got.kind, c.expected.kind) << c.path;
    EXPECT_EQ(got.finalAddress, c.expected.finalAddress) << c.path;
  }
}

TEST_F(ProbeAddressTest, RedirectLoopStopsAfterTenAndUnreachableHostFails) {
  const std::string before = server_->AccessLog();
  Probe(server_->UrlFor("media.test", "/loop"));
  const std::string log = server_->AccessLog().substr(before.size());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 11);  // the first request and ten redirects

  HttpOptions options;
  CurlHandle http(options);
  auto out = ProbeAddress(http, "http://127.0.0.1:1/x.flv", tables_, [] { return false; });
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (ProbeOutcome{"99000000000", "-", "http://127.0.0.1:1/x.flv"}));
  out = ProbeAddress(http, "file:///etc/passwd", tables_, [] { return false; });
  EXPECT_EQ(*out, (ProbeOutcome{"99000000000", "-", "file:///etc/passwd"}));
}

// However large the file, a probe takes no more body bytes than it reads, and one handle's
// probes, redirects included, share one connection.
TEST(ProbeAddressTraffic, ProbesOnOneHandleKeepTheirConnectionAndTakeOnlyWhatTheyRead) {
  testing::NginxServer server(testing::ProbeServerConfig() + "access_log access.log sent;",
                              "log_format sent '$request_uri $connection $body_bytes_sent';");
  ASSERT_TRUE(server.Start()) << server.Error();
  testing::WriteProbeFiles(server);
  server.WriteFile("plain/large.bin", testing::Mp4Bytes(2'000'000));
  HttpOptions options;
  options.resolve = {server.ResolveEntry("media.test")};
  CurlHandle http(options);
  const ProbeTables tables = testing::ShippedTables();
  const std::pair<std::string, ProbeOutcome> probes[] = {
      {"/plain/large.bin", {"2000000", "mp4", "-"}}, {"/media/a.mp4", {"1234", "mp4", "-"}},
      {"/plain/noise.bin", {"4000", "-", "-"}},      {"/r302", {"1234", "mp4", "-"}},
      {"/plain/empty.bin", {"0", "-", "-"}},         {"/plain/large.bin", {"2000000", "mp4", "-"}},
  };
  for (const auto& [path, expected] : probes)
    EXPECT_EQ(ProbeAddress(http, server.UrlFor("media.test", path), tables, [] { return false; }), expected)
        << path;

  std::istringstream log(server.AccessLog());
  std::set<std::string> connections;
  int requests = 0;
  std::string uri, connection;
  long long sent = 0;
  while (log >> uri >> connection >> sent) {
    ++requests;
    EXPECT_LE(sent, 1024) << uri;
    connections.insert(connection);
  }
  EXPECT_EQ(requests, 8);  // six probes and two redirects
  EXPECT_EQ(connections.size(), 1u);
}

TEST_F(ProbeAddressTest, StaleProbeStopsWithoutResult) {
  HttpOptions options;
  CurlHandle http(options);
  auto start = std::chrono::steady_clock::now();
  int calls = 0;
  auto out = ProbeAddress(http, server_->Url("/slow/s.htm"), tables_, [&] { return ++calls > 3; });
  EXPECT_FALSE(out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace korvane
