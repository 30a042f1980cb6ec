#include "korvane/transfer/download_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "common/files.h"
#include "common/user_store.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7) % 26);
  return s;
}

class DownloadFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testing::NginxServer(R"(
      absolute_redirect off;
      location /norange/ { max_ranges 0; }
      location = /moved { return 302 /files/big.bin; }
      location = /loop { return 302 /loop; }
      location /slow/ { limit_rate 2000; }
    )");
    ASSERT_TRUE(server_->Start()) << server_->Error();
    server_->WriteFile("files/f.bin", Pattern(1000));
    server_->WriteFile("norange/f.bin", Pattern(1000));
    server_->WriteFile("files/big.bin", Pattern(300000));
    server_->WriteFile("slow/big.bin", Pattern(300000));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Runs a download on its thread and waits for its completion on the UI thread.
  std::uint8_t Download(const std::string& address, std::int64_t start, std::int64_t total) {
    DownloadFile d(target, address, start, total, ui, [&](std::int64_t t) { progress.push_back(t); });
    bool done = false;
    d.Start([&](DownloadFile&) { done = true; });
    EXPECT_TRUE(ui.RunUntil([&] { return done; }, 20s));
    return d.Result();
  }

  static testing::NginxServer* server_;
  TestFolder dir;
  std::string target = dir / "update.zip";
  QueuedUiThread ui;
  std::vector<std::int64_t> progress;
};
testing::NginxServer* DownloadFileTest::server_ = nullptr;

TEST_F(DownloadFileTest, WholeFileInBlocksWithProgressAfterEach) {
  EXPECT_EQ(Download(server_->Url("/files/big.bin"), 0, 300000), DownloadComplete);
  EXPECT_EQ(ReadWholeFile(target), Pattern(300000));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 300000);
}

TEST_F(DownloadFileTest, ResumesARangeIntoTheExistingFile) {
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
      EXPECT_EQ(FileSizeOrDefault(target, -1), c.start > 0 ? c.start : -1) << c.path;
    }
  }
}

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
  EXPECT_EQ(FileSizeOrDefault(target, -1), start + 100);
  int fd = open(target.c_str(), O_RDONLY);
  std::string tail(100, '\0');
  ASSERT_EQ(pread(fd, tail.data(), 100, start), 100);
  close(fd);
  EXPECT_EQ(tail, Pattern(100));
  std::filesystem::remove(served);
}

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
  EXPECT_EQ(ReadRegistryValue(store, "uverbsz"), "500");
}

}  // namespace
}  // namespace korvane
