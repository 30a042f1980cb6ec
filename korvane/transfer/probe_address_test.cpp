#include "korvane/transfer/probe_address.h"

#include <gtest/gtest.h>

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
