/*
 * Tests that drive DownloadFile against a local nginx server and two hand-written loopback
 * servers. The nginx locations refuse ranges, redirect, throttle, or check the cookie and
 * referrer. The fixture's Download helper builds a DownloadFile, starts it, and pumps the queued
 * UI thread until the completion callback has run. It copies the reason, learned total and result
 * out before the object is destroyed. Each test then checks the result code, the failure text, the
 * bytes on disk and the progress totals; ResumeOffset is checked on its own.
 */
#include "korvane/transfer/download_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "common/files.h"
#include "common/user_store.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// Deterministic content stepping by 7 through the alphabet, so a misplaced or repeated block
// changes the bytes: i=0 gives 'a', i=1 gives 'h', i=4 gives (28 % 26)=2, 'c'.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7) % 26);
  return s;
}

class DownloadFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each location serves one case below. absolute_redirect off keeps 302 targets relative to the
    // requested host. /loop redirects to itself until the redirect limit is hit. limit_rate 2000
    // keeps /slow/ running long enough to be interrupted. /away sends the download to another host
    // name on the same port.
    server_ = new testing::NginxServer(R"(
      absolute_redirect off;
      location /norange/ { max_ranges 0; }
      location = /moved { return 302 /files/big.bin; }
      location = /loop { return 302 /loop; }
      location /slow/ { limit_rate 2000; }
      location /needcookie/ { if ($http_cookie != "s=1") { return 403; } }
      location /nocookie/ { if ($http_cookie) { return 403; } }
      location /needref/ { if ($http_referer != "http://page.test/p") { return 403; } }
      location = /near { return 302 /needcookie/f.bin; }
      location = /away { return 302 http://other.test:$server_port/nocookie/f.bin; }
    )");
    ASSERT_TRUE(server_->Start()) << server_->Error();
    server_->WriteFile("files/f.bin", Pattern(1000));
    server_->WriteFile("norange/f.bin", Pattern(1000));
    // 300000 bytes span more than four 65536-byte blocks, so more than one progress report is
    // expected.
    server_->WriteFile("files/big.bin", Pattern(300000));
    server_->WriteFile("slow/big.bin", Pattern(300000));
    for (const char* folder : {"needcookie", "nocookie", "needref"})
      server_->WriteFile(std::string(folder) + "/f.bin", Pattern(1000));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Runs a download on its thread and waits for its completion on the UI thread.
  std::uint8_t Download(const std::string& address, std::int64_t start, std::int64_t total,
                        DownloadExtras extras = {}) {
    HttpOptions http;
    http.resolve = {server_->ResolveEntry("other.test")};
    DownloadFile d(
        target, address, start, total, ui, [&](std::int64_t t) { progress.push_back(t); }, http,
        std::move(extras));
    bool done = false;
    d.Start([&](DownloadFile&) { done = true; });
    // RunUntil runs the posted progress callbacks and onDone; without pumping, done would never
    // become true.
    EXPECT_TRUE(ui.RunUntil([&] { return done; }, 20s));
    // Read before d's destructor runs at the end of this helper.
    reason = d.FailureReason();
    learnedTotal = d.ExpectedTotal();
    return d.Result();
  }

  static testing::NginxServer* server_;
  TestFolder dir;
  std::string target = dir / "update.zip";
  QueuedUiThread ui;
  std::vector<std::int64_t> progress;
  std::string reason;
  std::int64_t learnedTotal = 0;
};
testing::NginxServer* DownloadFileTest::server_ = nullptr;

// A cookie of the test server's host.
DownloadExtras WithCookie(std::string value, std::string referrer = {}) {
  DownloadExtras e;
  // An empty value adds no cookie at all, so the referrer-only case sends no Cookie header.
  if (!value.empty())
    e.cookies.push_back({.name = "s", .value = std::move(value), .domain = "127.0.0.1", .path = "/", .hostOnly = true});
  e.referrer = std::move(referrer);
  return e;
}

// /away lands on /nocookie/, which answers 403 to any Cookie header, so its DownloadComplete shows
// the redirect hop dropped the cookie. The value holding CR LF must not reach the server as
// exactly "s=1", so that case gets 403.
TEST_F(DownloadFileTest, CookieOnlyForItsHostAndTheReferrer) {
  struct Case {
    std::string path;
    DownloadExtras extras;
    std::uint8_t result;
    std::string reason;
  } cases[] = {
      {"/needcookie/f.bin", WithCookie("1"), DownloadComplete, ""},
      {"/needcookie/f.bin", {}, DownloadFailed, "HTTP 403 Forbidden"},
      {"/near", WithCookie("1"), DownloadComplete, ""},
      // Another host behind a redirect never sees the cookie.
      {"/away", WithCookie("1"), DownloadComplete, ""},
      {"/needcookie/f.bin", WithCookie("1\r\nX-Injected: 1"), DownloadFailed, "HTTP 403 Forbidden"},
      {"/needref/f.bin", WithCookie("", "http://page.test/p"), DownloadComplete, ""},
      {"/needref/f.bin", {}, DownloadFailed, "HTTP 403 Forbidden"},
  };
  for (const auto& c : cases) {
    // Each case starts with no file because every start offset here is 0.
    std::filesystem::remove(target);
    EXPECT_EQ(Download(server_->Url(c.path), 0, 1000, c.extras), c.result)
        << c.path << " " << c.extras.cookies.size();
    EXPECT_EQ(reason, c.reason) << c.path;
    if (c.result == DownloadComplete) {
      EXPECT_EQ(ReadWholeFile(target), Pattern(1000)) << c.path;
    }
  }
}

TEST_F(DownloadFileTest, TotalFromTheAnswerAndRestartWithoutRanges) {
  DownloadExtras fromAnswer;
  fromAnswer.totalFromAnswer = true;
  // With an expected total of 0, the 300000 comes from Content-Length and is read back through
  // ExpectedTotal.
  EXPECT_EQ(Download(server_->Url("/files/big.bin"), 0, 0, fromAnswer), DownloadComplete);
  EXPECT_EQ(learnedTotal, 300000);
  EXPECT_EQ(ReadWholeFile(target), Pattern(300000));

  // An unknown total is never resumed: bytes on disk are written over.
  WriteFileAtomic(target, std::string(400, 'z'));
  // Start 400 is ignored for an unknown total. The 400 'z' bytes are overwritten from offset 0,
  // and the 1000-byte result leaves none of them behind.
  EXPECT_EQ(Download(server_->Url("/files/f.bin"), 400, 0, fromAnswer), DownloadComplete);
  EXPECT_EQ(ReadWholeFile(target), Pattern(1000));

  DownloadExtras restart;
  restart.restartWithoutRanges = true;
  WriteFileAtomic(target, std::string(400, 'z'));
  // /norange/ answers 200 to the range request; restartWithoutRanges writes the whole file from 0.
  // The last progress is therefore 1000, not 400 plus the bytes received.
  EXPECT_EQ(Download(server_->Url("/norange/f.bin"), 400, 1000, restart), DownloadComplete);
  EXPECT_EQ(ReadWholeFile(target), Pattern(1000));
  EXPECT_EQ(progress.back(), 1000);
  // Where a restart is not allowed the file stays as it was.
  WriteFileAtomic(target, std::string(400, 'z'));
  // Without the restart flag the same 200 answer fails as "no ranges", and the partial file stays
  // untouched.
  EXPECT_EQ(Download(server_->Url("/norange/f.bin"), 400, 1000), DownloadFailed);
  EXPECT_EQ(reason, "no ranges");
  EXPECT_EQ(ReadWholeFile(target), std::string(400, 'z'));
}

TEST_F(DownloadFileTest, FailuresSayWhy) {
  EXPECT_EQ(Download(server_->Url("/files/none.bin"), 0, 1000), DownloadFailed);
  EXPECT_EQ(reason, "HTTP 404 Not Found");
  EXPECT_EQ(Download(server_->Url("/files/f.bin"), 0, 999), DownloadFailed);
  EXPECT_EQ(reason, "length 1000 where 999 was expected");

  // A 300-byte name exceeds the usual 255-byte name limit, giving "name too long". Writes to
  // /dev/full fail with ENOSPC, giving "disk full".
  target = dir / std::string(300, 'n');
  EXPECT_EQ(Download(server_->Url("/files/f.bin"), 0, 1000), DownloadFailed);
  EXPECT_EQ(reason, "name too long");
  target = "/dev/full";
  EXPECT_EQ(Download(server_->Url("/files/f.bin"), 0, 1000), DownloadFailed);
  EXPECT_EQ(reason, "disk full");
  // Root ignores the owner bits, so the read-only folder case only means something for other
  // users.
  if (geteuid() != 0) {
    std::filesystem::create_directory(dir / "ro");
    std::filesystem::permissions(dir / "ro",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    target = dir / "ro/f.bin";
    EXPECT_EQ(Download(server_->Url("/files/f.bin"), 0, 1000), DownloadFailed);
    EXPECT_EQ(reason, "no permission");
    // Write permission is restored so the test folder can be removed.
    std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_all);
  }
}

TEST_F(DownloadFileTest, WholeFileInBlocksWithProgressAfterEach) {
  EXPECT_EQ(Download(server_->Url("/files/big.bin"), 0, 300000), DownloadComplete);
  EXPECT_EQ(ReadWholeFile(target), Pattern(300000));
  ASSERT_GE(progress.size(), 2u);
  // Progress totals never go back.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 300000);
}

TEST_F(DownloadFileTest, ResumesARangeIntoTheExistingFile) {
  // 999 leaves a single byte to fetch. Progress reports start plus received, so the last value is
  // 1000 either way.
  for (std::int64_t start : {400, 999}) {
    WriteFileAtomic(target, Pattern(1000).substr(0, static_cast<std::size_t>(start)));
    progress.clear();
    EXPECT_EQ(Download(server_->Url("/files/f.bin"), start, 1000), DownloadComplete) << start;
    EXPECT_EQ(ReadWholeFile(target), Pattern(1000)) << start;
    EXPECT_EQ(progress.back(), 1000);
  }
}

TEST_F(DownloadFileTest, AnswersThatDoNotFitTheRequestFail) {
  struct Case {
    std::string path;
    std::int64_t start, total;
    std::uint8_t result;
  } cases[] = {
      {"/norange/f.bin", 400, 1000, DownloadFailed},   // a 200 answer to a range request
      {"/files/f.bin", 0, 999, DownloadFailed},        // another length than expected
      {"/files/none.bin", 0, 1000, DownloadFailed},    // 404
      {"/files/f.bin", 0, 0, DownloadFailed},          // nothing expected
      {"/loop", 0, 1000, DownloadFailed},              // endless redirects
      {"/moved", 0, 300000, DownloadComplete},         // a redirect is followed
      {"/files/f.bin", 1000, 1000, DownloadComplete},  // already complete: no request
  };
  for (const auto& c : cases) {
    std::filesystem::remove(target);
    if (c.start > 0) WriteFileAtomic(target, Pattern(1000).substr(0, static_cast<std::size_t>(c.start)));
    EXPECT_EQ(Download(server_->Url(c.path), c.start, c.total), c.result) << c.path;
    if (c.result == DownloadFailed) {
      // A failed download leaves the file as it was: absent (-1) when nothing was on disk, else
      // the start bytes written before.
      EXPECT_EQ(FileSizeOrDefault(target, -1), c.start > 0 ? c.start : -1) << c.path;
    }
  }
}

// 5 GiB is 5368709120, past what 32-bit offsets hold. ftruncate makes the served file sparse, and
// the download writes only its last 100 bytes at that offset in an empty target.
TEST_F(DownloadFileTest, OffsetsBeyondFourGibibytes) {
  // A sparse file on the server, a sparse target: only the last 100 bytes travel.
  const std::int64_t start = 5LL * 1024 * 1024 * 1024;
  const std::string served = server_->Root() + "files/huge.bin";
  {
    int fd = open(served.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, start), 0);
    std::string tail = Pattern(100);
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), start), 100);
    close(fd);
  }
  WriteFileAtomic(target, "");
  EXPECT_EQ(Download(server_->Url("/files/huge.bin"), start, start + 100), DownloadComplete);
  // The target's size is start + 100, so the block was written at offset start and not appended at
  // 0.
  EXPECT_EQ(FileSizeOrDefault(target, -1), start + 100);
  int fd = open(target.c_str(), O_RDONLY);
  std::string tail(100, '\0');
  ASSERT_EQ(pread(fd, tail.data(), 100, start), 100);
  close(fd);
  EXPECT_EQ(tail, Pattern(100));
  std::filesystem::remove(served);
}

// At 2000 bytes a second, 300000 bytes would take 150 s. Finishing under 5 s shows the destructor
// stopped the thread. RunPending then runs anything posted, yet done stays false because
// completion is not delivered after destruction.
TEST_F(DownloadFileTest, DestroyedWhileRunningStopsAndDeliversNothing) {
  bool done = false;
  auto start = std::chrono::steady_clock::now();
  {
    DownloadFile d(target, server_->Url("/slow/big.bin"), 0, 300000, ui,
                   [&](std::int64_t t) { progress.push_back(t); });
    d.Start([&](DownloadFile&) { done = true; });
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ui.RunPending();
  EXPECT_FALSE(done);
  EXPECT_LT(FileSizeOrDefault(target, 0), 300000);
}

// A server that announces 1000 bytes, sends 500 and closes: the download is incomplete and
// resumable, and the store holds how far it got.
TEST(DownloadFileCut, ACutAnswerIsIncompleteAndRecordsTheBytesReached) {
  // Port 0 lets the kernel choose; getsockname reads the chosen port back into a.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  std::thread server([&] {
    int c = accept(listener, nullptr, nullptr);
    char buf[4096];
    (void)!read(c, buf, sizeof buf);
    // Content-Length promises 1000 bytes but only 500 are sent before close, which makes the
    // result DownloadIncomplete rather than DownloadFailed.
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + Pattern(500);
    (void)!write(c, answer.data(), answer.size());
    close(c);
  });

  TestFolder dir;
  UserStore store(dir / "user.ini");
  QueuedUiThread ui;
  DownloadFile d(dir / "update.zip", "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/u.zip", 0,
                 1000, ui, StoreDownloadProgress(store));
  bool done = false;
  d.Start([&](DownloadFile&) { done = true; });
  ASSERT_TRUE(ui.RunUntil([&] { return done; }, 20s));
  server.join();
  close(listener);
  EXPECT_EQ(d.Result(), DownloadIncomplete);
  EXPECT_EQ(ReadWholeFile(dir / "update.zip"), Pattern(500));
  // StoreDownloadProgress recorded the 500 bytes reached, so a later run can resume from there.
  EXPECT_EQ(ReadRegistryValue(store, "uverbsz"), "500");
}

// A loopback server that answers each connection with the next scripted answer, given the
// request it read; it keeps the requests.
class ScriptedServer {
 public:
  using Answer = std::function<std::string(const std::string& request)>;
  // One connection is served per scripted answer, in order. Requests are read only up to the blank
  // line that ends the headers, since none of these requests carries a body.
  explicit ScriptedServer(std::vector<Answer> answers) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 4);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, answers = std::move(answers)] {
      for (const Answer& answer : answers) {
        int c = accept(listener_, nullptr, nullptr);
        // accept fails once the destructor shuts the listener down, ending the thread even when
        // fewer connections came than answers.
        if (c < 0) return;
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
          ssize_t n = read(c, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<std::size_t>(n));
        }
        {
          // Stored before answering, so the request is already in requests_ once the client has
          // the reply.
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        const std::string reply = answer(request);
        (void)!write(c, reply.data(), reply.size());
        close(c);
      }
    });
  }
  ~ScriptedServer() {
    // shutdown wakes an accept still blocked, so the join below cannot hang.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  int listener_ = -1, port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A connection broken after K bytes, then a ranged request for the rest: the file is whole.
TEST(DownloadFileResume, ABrokenDownloadResumesFromTheBytesOnDisk) {
  // The first answer announces 200000 bytes and sends 70000. The second accepts only "Range:
  // bytes=70000-" and answers 206 with bytes 70000-199999/200000 and a length of 130000; any other
  // request gets 416.
  constexpr std::size_t total = 200000, cut = 70000;
  const std::string body = Pattern(total);
  ScriptedServer server({
      [&](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n" +
               body.substr(0, cut);
      },
      [&](const std::string& request) -> std::string {
        if (request.find("\r\nRange: bytes=" + std::to_string(cut) + "-\r\n") == std::string::npos)
          return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n";
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(cut) + "-" +
               std::to_string(total - 1) + "/" + std::to_string(total) +
               "\r\nContent-Length: " + std::to_string(total - cut) + "\r\n\r\n" + body.substr(cut);
      },
  });
  TestFolder dir;
  const std::string part = dir / "clip.flv.part";
  QueuedUiThread ui;
  auto run = [&](std::int64_t start, std::int64_t expected, DownloadExtras extras) {
    auto d = std::make_unique<DownloadFile>(part, server.Url("/clip.flv"), start, expected, ui,
                                            DownloadProgress{}, HttpOptions{}, std::move(extras));
    bool done = false;
    d->Start([&](DownloadFile&) { done = true; });
    EXPECT_TRUE(ui.RunUntil([&] { return done; }, 20s));
    return d;
  };
  DownloadExtras first;
  first.totalFromAnswer = true;
  // Total unknown: it is taken from the first answer's Content-Length, so the broken run still
  // learns 200000.
  auto broken = run(0, 0, first);
  EXPECT_EQ(broken->Result(), DownloadIncomplete);
  EXPECT_FALSE(broken->FailureReason().empty());
  ASSERT_EQ(broken->ExpectedTotal(), static_cast<std::int64_t>(total));
  ASSERT_EQ(FileSizeOrDefault(part, -1), static_cast<std::int64_t>(cut));

  DownloadExtras again;
  again.restartWithoutRanges = true;
  // The resume starts from the bytes on disk with the learned total. The server answers 206, so
  // restartWithoutRanges is never needed.
  auto resumed = run(FileSizeOrDefault(part, 0), broken->ExpectedTotal(), again);
  EXPECT_EQ(resumed->Result(), DownloadComplete) << resumed->FailureReason();
  EXPECT_EQ(ReadWholeFile(part), body);
}

TEST(DownloadFileResume, OffsetOnlyForAKnownTotal) {
  TestFolder dir;
  const std::string part = dir / "f.part";
  EXPECT_EQ(ResumeOffset(part, 1000), 0);  // no file yet
  WriteFileAtomic(part, std::string(400, 'x'));
  EXPECT_EQ(ResumeOffset(part, 1000), 400);
  EXPECT_EQ(ResumeOffset(part, 400), 400);  // complete: nothing to fetch
  EXPECT_EQ(ResumeOffset(part, 0), 0);      // unknown total
  // 400 bytes on disk exceed the 300 total, so the file is written again from 0.
  EXPECT_EQ(ResumeOffset(part, 300), 0);    // longer than the whole
}

TEST(DownloadFileResume, NoLengthAndNoTotalFails) {
  // No Content-Length and no expected total leave the download without any length to check
  // against.
  ScriptedServer server({[](const std::string&) { return std::string("HTTP/1.1 200 OK\r\n\r\nabc"); }});
  TestFolder dir;
  QueuedUiThread ui;
  DownloadExtras extras;
  extras.totalFromAnswer = true;
  DownloadFile d(dir / "f", server.Url("/f"), 0, 0, ui, {}, {}, extras);
  // Run works on the calling thread, so no UI pumping is needed.
  d.Run();
  EXPECT_EQ(d.Result(), DownloadFailed);
  EXPECT_EQ(d.FailureReason(), "no length");
  // The target is not created when the answer is refused before any byte is written.
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

}  // namespace
}  // namespace korvane
