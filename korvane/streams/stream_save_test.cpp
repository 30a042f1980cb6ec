// Saving through the core, against the ffmpeg-made fixtures on a loopback nginx: the page's
// request fields on every request, progress, and a stopped save leaving nothing behind.
#include "korvane/streams/stream_save.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "common/files.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace korvane::streams {
namespace {

namespace fs = std::filesystem;

class StreamSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.Error();
    fs::copy(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/streams", server.Root(),
             fs::copy_options::recursive);
  }
  Variant Load(const std::string& path, const FetchContext& context = {}) {
    auto variants = LoadStream(server.Url(path), context);
    EXPECT_TRUE(variants) << (variants ? "" : variants.error());
    return variants && !variants->empty() ? variants->front() : Variant{};
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    return names;
  }

  // Anything without the page's user agent, referrer and cookie is refused.
  testing::NginxServer server{
      "if ($http_user_agent != \"PlayerAgent/1\") { return 403; }\n"
      "if ($http_referer != \"https://page.test/watch\") { return 403; }\n"
      "if ($http_cookie != \"sid=42\") { return 403; }\n"};
  TestFolder dir;
  FetchContext page{{}, "PlayerAgent/1", "https://page.test/watch",
                    std::make_shared<const std::vector<BrowserCookie>>(std::vector<BrowserCookie>{
                        {.name = "sid", .value = "42", .domain = "127.0.0.1", .path = "/", .hostOnly = true},
                        {.name = "elsewhere", .value = "1", .domain = "page.test", .path = "/"}})};
};

TEST_F(StreamSaveTest, EveryRequestCarriesThePagesFieldsAndProgressCountsUp) {
  const auto refused = LoadStream(server.Url("/hls_aes/index.m3u8"), {});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("403"), std::string::npos) << refused.error();

  const Variant v = Load("/hls_aes/index.m3u8", page);  // the key is fetched the same way
  std::vector<SaveProgress> seen;
  const auto r = SaveVariant(v, dir / "aes.ts", page, [&](const SaveProgress& p) { seen.push_back(p); });
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].segmentsDone, k + 1);
    EXPECT_EQ(seen[k].segmentsTotal, 4u);
  }
  EXPECT_EQ(seen.back().bytes, *r);
  EXPECT_EQ(FileSizeOrDefault(dir / "aes.ts", -1), *r);
}

TEST_F(StreamSaveTest, StoppedOrFailedSaveLeavesNothing) {
  const Variant dash = Load("/dash_timeline/manifest.mpd", page);
  ASSERT_TRUE(dash.audio);
  std::atomic<bool> stop{false};
  Result<std::int64_t> r = SaveVariant(
      dash, dir / "dash.mp4", page,
      [&](const SaveProgress& p) {
        if (p.segmentsDone == 7) stop = true;  // inside the audio track, after the video's
      },
      &stop);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "stopped");
  EXPECT_TRUE(Leftovers().empty());

  // A stop asked as the last segment is written still stops: segments that arrive together
  // are written in one go, and the check between them must not be skipped.
  stop = false;
  r = SaveVariant(
      dash, dir / "dash.mp4", page,
      [&](const SaveProgress& p) {
        if (p.segmentsDone == p.segmentsTotal) stop = true;
      },
      &stop);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "stopped");
  EXPECT_TRUE(Leftovers().empty());

  // A key that does not decrypt is not retried and fails the save.
  server.WriteFile("hls_aes/key.bin", "fedcba9876543210");
  const Variant aes = Load("/hls_aes/index.m3u8", page);
  r = SaveVariant(aes, dir / "aes.ts", page);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("key"), std::string::npos) << r.error();
  EXPECT_TRUE(Leftovers().empty());
}

// Serves one body over HTTP/1.1; the first answer breaks off after `cutAfter` bytes.
class BreakingServer {
 public:
  BreakingServer(std::string body, std::size_t cutAfter) : body_(std::move(body)), cutAfter_(cutAfter) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), length);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~BreakingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.ts"; }
  int Answers() const { return answers_; }

 private:
  void Serve() {
    for (;;) {
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      char request[4096];
      std::string seen;
      while (seen.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::read(c, request, sizeof request);
        if (n <= 0) break;
        seen.append(request, static_cast<std::size_t>(n));
      }
      const std::size_t send = answers_++ == 0 ? cutAfter_ : body_.size();
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                               "\r\nConnection: close\r\n\r\n";
      std::string out = head + body_.substr(0, send);
      for (std::string_view rest = out; !rest.empty();) {
        const ssize_t n = ::write(c, rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      ::close(c);
    }
  }
  std::string body_;
  std::size_t cutAfter_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> answers_{0};
  std::thread thread_;
};

// A large segment goes to the file as it arrives; when its transfer breaks, the retry starts that
// segment again in the file, so the saved bytes are the segment's own, once.
// A manifest moved to another host: the second host gets its own cookies, never the first's.
TEST(StreamFetch, RedirectToAnotherHostCarriesOnlyThatHostsCookies) {
  testing::NginxServer server(
      "location = /moved.m3u8 { return 302 http://two.test:$server_port/s.m3u8; }\n"
      "location = /s.m3u8 { if ($http_cookie != \"b=2\") { return 403; } }\n");
  ASSERT_TRUE(server.Start()) << server.Error();
  server.WriteFile("s.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\na.ts\n#EXT-X-ENDLIST\n");
  FetchContext context;
  context.http.resolve = {server.ResolveEntry("one.test"), server.ResolveEntry("two.test")};
  context.cookies = std::make_shared<const std::vector<BrowserCookie>>(std::vector<BrowserCookie>{
      {.name = "a", .value = "1", .domain = "one.test", .path = "/", .hostOnly = true},
      {.name = "b", .value = "2", .domain = ".two.test", .path = "/"}});
  const auto fetched = FetchManifest(server.UrlFor("one.test", "/moved.m3u8"), context);
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_EQ(fetched->finalAddress, server.UrlFor("two.test", "/s.m3u8"));
}

TEST(StreamSave, BrokenSegmentIsRewrittenFromItsStart) {
  std::string body;
  for (int k = 0; body.size() < 600 * 1024; ++k) body += "block " + std::to_string(k) + ";";
  BreakingServer server(body, 200 * 1024);
  Variant v;
  Segment whole;
  whole.address = server.Url();
  v.main.segments.push_back(whole);
  TestFolder dir;
  std::int64_t inFileBeforeTheEnd = 0;
  const auto r = SaveVariant(v, dir / "big.ts", FetchContext{}, [&](const SaveProgress& p) {
    if (p.segmentsDone == 0) inFileBeforeTheEnd = std::max(inFileBeforeTheEnd, p.bytes);
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(server.Answers(), 2);
  EXPECT_GT(inFileBeforeTheEnd, 0);  // written as it came, not held whole
  EXPECT_EQ(*r, static_cast<std::int64_t>(body.size()));
  const auto saved = ReadWholeFile(dir / "big.ts");
  ASSERT_TRUE(saved);
  EXPECT_TRUE(*saved == body);
}

TEST(SegmentCrypto, RefusesMalformedData) {
  const std::array<unsigned char, 16> key{}, iv{};
  EXPECT_FALSE(DecryptAes128("", key, iv));
  EXPECT_FALSE(DecryptAes128("short", key, iv));
  EXPECT_FALSE(DecryptAes128(std::string(32, 'x'), key, iv));  // bad padding
}

}  // namespace
}  // namespace korvane::streams
