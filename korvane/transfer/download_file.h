#pragma once
// The resumable download of one file (the update archive) on its own thread. Sizes and offsets
// are 64-bit throughout, so files of 2 GiB and more download and resume as well.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ui_thread.h"
#include "korvane/transfer/http_client.h"
#include "korvane/transfer/request_cookies.h"

namespace korvane {

class UserStore;

enum DownloadResult : std::uint8_t {
  DownloadRunning = 0,
  DownloadComplete = 255,
  DownloadIncomplete = 206,
  DownloadFailed = 6,
};

inline constexpr std::size_t DownloadBlockBytes = 65536;
inline constexpr int MaxDownloadRedirects = 10;

// Called on the UI thread after every block with the total reached (start offset + bytes
// received so far).
using DownloadProgress = std::function<void(std::int64_t totalReached)>;
// The program's progress: "uverbsz" in the user store, so an interrupted download resumes.
DownloadProgress StoreDownloadProgress(UserStore& store);

// What a download of a listed link asks beyond the update's; the defaults are the update's.
struct DownloadExtras {
  // The profile's cookies: each request, and each hop of a redirect, carries those that fit it.
  std::vector<BrowserCookie> cookies;
  std::string referrer;  // "" sends none
  // With an expected total of 0 the answer's Content-Length is the total (and a start offset
  // is ignored: only a known total can be resumed).
  bool totalFromAnswer = false;
  // A 200 answer to a range request writes the file again from its start instead of failing.
  bool restartWithoutRanges = false;
};

// Where a retry of a download into partFile starts: the bytes on disk when the total is known
// and they do not pass it; else 0, and the file is written again.
std::int64_t ResumeOffset(const std::string& partFile, std::int64_t expectedTotal);

class DownloadFile {
 public:
  // Created idle with result 0; Start runs it. The thread writes each block to targetFile and
  // then hands the total reached to `progress` on the UI thread. The thread never waits for the
  // UI thread, so destroying the object there cannot deadlock.
  DownloadFile(std::string targetFile, std::string address, std::int64_t startOffset,
               std::int64_t expectedTotal, UiThread& ui, DownloadProgress progress = {},
               HttpOptions http = {}, DownloadExtras extras = {});
  // Asks the thread to end and waits for it; its completion is then not delivered.
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Runs the download on its thread; onDone is posted to the UI thread at the end.
  void Start(std::function<void(DownloadFile&)> onDone = {});
  // The thread's work, on the caller's thread (the command line uses this).
  void Run();
  void Terminate() { terminate_ = true; }

  std::uint8_t Result() const { return result_.load(); }
  std::int64_t Received() const { return received_.load(); }
  // The expected total, or what the answer announced when that was to be taken (0 until known).
  std::int64_t ExpectedTotal() const { return total_.load(); }
  // Why the download did not complete ("HTTP 404 Not Found", "disk full", libcurl's text…); read
  // it once Result() is no longer DownloadRunning.
  const std::string& FailureReason() const { return reason_; }
  const std::string& Address() const { return address_; }

 private:
  struct Transfer;
  bool Finish(std::uint8_t code, std::string reason = {});

  std::string target_, address_;
  std::int64_t start_;
  std::atomic<std::int64_t> total_;
  UiThread& ui_;
  DownloadProgress progress_;
  HttpOptions http_;
  DownloadExtras extras_;
  std::string reason_;
  std::atomic<std::uint8_t> result_{DownloadRunning};
  std::atomic<std::int64_t> received_{0};
  std::atomic<bool> terminate_{false};
  int fd_ = -1;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::thread thread_;
};

}  // namespace korvane
