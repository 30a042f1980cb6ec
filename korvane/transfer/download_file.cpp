/*
 * Downloads one address into a target file on a worker thread with libcurl. It can resume at a
 * byte offset through a Range request, and it follows redirects itself up to a limit. Each
 * answer's status and length are checked against the expected total before any body is written.
 * Body blocks go to the file with pwrite at start plus bytes received, and each new total is
 * posted to the UI thread through the progress callback. `Finish` records the result code and
 * reason and closes the file; the destructor sets `terminate_`, which every callback checks.
 */
#include "korvane/transfer/download_file.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>

#include "common/files.h"
#include "common/text.h"
#include "common/user_store.h"
#include "korvane/transfer/download_naming.h"
#include "korvane/transfer/header_fields.h"

namespace korvane {
namespace {

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The run of digits at the start of the Content-Length value; nothing when there is none or
// it does not fit 64 bits.
std::optional<std::int64_t> LengthOf(std::string_view headers) {
  std::string line = FindHeaderLine(headers, "Content-Length:");
  // 15 is the length of "Content-Length:"; with no such line the empty string is trimmed and gives
  // no digits.
  std::string_view v = Trimmed(std::string_view(line).substr(line.empty() ? 0 : 15));
  std::int64_t n = 0;
  std::size_t i = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    // Stops before `n * 10 + digit` could pass the 64-bit maximum; "12abc" yields 12.
    if (n > (std::numeric_limits<std::int64_t>::max() - (v[i] - '0')) / 10) return std::nullopt;
    n = n * 10 + (v[i] - '0');
  }
  if (i == 0) return std::nullopt;
  return n;
}

bool WriteAll(int fd, const char* p, std::size_t n, std::int64_t at) {
  while (n > 0) {
    // Writes at an absolute offset, so the descriptor's position never matters; short writes
    // continue and EINTR is retried.
    ssize_t w = pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    at += w;
  }
  return true;
}

// "HTTP 404 Not Found": the status and the reason phrase the server gave, if any.
std::string StatusText(std::string_view headers, int status) {
  // "HTTP/1.1 404 Not Found" gives "HTTP 404 Not Found"; "HTTP/2 404" has no second space and
  // gives "HTTP 404".
  std::string_view line = headers.substr(0, headers.find_first_of("\r\n"));
  auto first = line.find(' ');
  auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  std::string_view phrase =
      second == std::string_view::npos ? std::string_view() : Trimmed(line.substr(second));
  std::string text = "HTTP " + std::to_string(status);
  if (!phrase.empty()) text += " " + std::string(phrase);
  return text;
}

// A header value from outside: a line break in it would add headers of its own.
std::string OneHeaderValue(std::string_view value) {
  std::string out;
  for (char c : value)
    if (c != '\r' && c != '\n' && c != '\0') out += c;
  return out;
}

}  // namespace

DownloadProgress StoreDownloadProgress(UserStore& store) {
  // The closure holds a reference, so `store` must outlive every progress call posted with it.
  return [&store](std::int64_t total) { WriteRegistryValue(store, "uverbsz", std::to_string(total)); };
}

std::int64_t ResumeOffset(const std::string& partFile, std::int64_t expectedTotal) {
  // 500 bytes on disk of an expected 1000 resume at 500; 1200 on disk, or an unknown total, start
  // from 0.
  if (expectedTotal <= 0) return 0;
  const std::int64_t onDisk = FileSizeOrDefault(partFile, 0);
  // More than the whole is not a part of this file.
  return onDisk <= expectedTotal ? onDisk : 0;
}

// One request's state, shared with the libcurl callbacks.
struct DownloadFile::Transfer {
  DownloadFile* self = nullptr;
  std::string headers;
  bool headersDone = false;
  int status = 0;
  std::string location;
  bool failed = false;  // the answer was judged unusable; result 6
  std::string reason;   // why, when failed
  void Fail(std::string why) {
    failed = true;
    if (reason.empty()) reason = std::move(why);
  }
};

DownloadFile::DownloadFile(std::string targetFile, std::string address, std::int64_t startOffset,
                           std::int64_t expectedTotal, UiThread& ui, DownloadProgress progress,
                           HttpOptions http, DownloadExtras extras)
    : target_(std::move(targetFile)),
      address_(std::move(address)),
      start_(startOffset),
      total_(expectedTotal),
      ui_(ui),
      progress_(std::move(progress)),
      http_(std::move(http)),
      extras_(std::move(extras)) {}

DownloadFile::~DownloadFile() {
  // Set before the join so the callbacks abort the running transfer and the thread can end.
  terminate_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void DownloadFile::Start(std::function<void(DownloadFile&)> onDone) {
  // Once the object is gone `alive_` has expired, and the posted closure skips `onDone`.
  std::weak_ptr<int> alive = alive_;
  thread_ = std::thread([this, alive, onDone = std::move(onDone)] {
    Run();
    // Runs on the UI thread, where the object is destroyed too: the check cannot race.
    if (onDone && !terminate_)
      ui_.Post([this, alive, onDone] {
        if (alive.lock()) onDone(*this);
      });
  });
}

bool DownloadFile::Finish(std::uint8_t code, std::string reason) {
  // A completed download keeps no reason.
  if (code != DownloadComplete) reason_ = std::move(reason);
  result_ = code;
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  return false;
}

void DownloadFile::Run() {
  // The size is not known yet, so a resume offset is meaningless; the first 200 answer sets
  // `total_`.
  if (extras_.totalFromAnswer && total_ == 0) start_ = 0;
  if (start_ == total_ && total_ != 0) {
    Finish(DownloadComplete);
    return;
  }
  std::string address = address_;
  CurlHandle http(http_);
  if (!http.ok()) {
    Finish(DownloadFailed, "no HTTP client");
    return;
  }
  // Cleaned once and reused for every redirect.
  const std::string referrer = OneHeaderValue(extras_.referrer);
  for (int redirects = 0;; ++redirects) {
    Transfer transfer;
    transfer.self = this;
    // Clears the previous round's options before this one sets its own.
    http.Reset();
    CURL* c = http.get();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    std::string range;
    if (start_ != 0) {
      range = "Range: bytes=" + std::to_string(start_) + "-";
      headers = curl_slist_append(headers, range.c_str());
    }
    if (!extras_.cookies.empty()) ApplyCookies(c, extras_.cookies);
    if (!referrer.empty()) curl_easy_setopt(c, CURLOPT_REFERER, referrer.c_str());
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // a direct connection
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(DownloadBlockBytes));

    auto onHeader = +[](char* data, size_t size, size_t n, void* user) -> size_t {
      auto* t = static_cast<Transfer*>(user);
      std::string_view line(data, size * n);
      // Each status line, whether an interim 1xx or a new answer, restarts the collection, so
      // `headers` holds only the last answer.
      if (line.substr(0, 5) == "HTTP/") {
        t->headers.clear();
        t->headersDone = false;
      }
      // Returning anything other than the size makes libcurl abort the transfer.
      if (t->headers.size() + line.size() > 64 * 1024) {
        t->Fail("headers too long");
        return 0;
      }
      t->headers.append(line);
      // Only the blank line that ends a header block gets past here.
      if (line != "\r\n" && line != "\n") return line.size();
      t->status = StatusCode(t->headers);
      if (t->status >= 100 && t->status < 200) return line.size();
      t->headersDone = true;
      DownloadFile& d = *t->self;
      if (IsRedirect(t->status)) {
        t->location = LocationOf(t->headers);
        return 0;  // the body of a redirect is not wanted
      }
      std::int64_t length = 0;
      if (t->status == 200 || t->status == 206) {
        auto l = LengthOf(t->headers);
        if (!l) {
          t->Fail("no length");
          return 0;
        }
        length = *l;
      } else {
        t->Fail(StatusText(t->headers, t->status));
        return 0;
      }
      // A server without ranges sends the whole file again.
      if (t->status == 200 && d.start_ > 0 && d.extras_.restartWithoutRanges) d.start_ = 0;
      if (t->status == 200 && d.extras_.totalFromAnswer && d.total_ == 0) {
        if (length == 0) {
          t->Fail("empty answer");
          return 0;
        }
        d.total_ = length;
      }
      if (d.terminate_) {
        t->Fail("cancelled");
        return 0;
      }
      // After any restart above: a 206 nobody asked for, or a 200 while resuming, would put bytes
      // at the wrong offset.
      if ((t->status == 206 && d.start_ == 0) || (t->status == 200 && d.start_ > 0)) {
        t->Fail(t->status == 206 ? "unasked partial answer" : "no ranges");
        return 0;
      }
      // The answer must cover exactly the rest: resuming at 400 of 1000 needs Content-Length 600.
      if (d.start_ + length != d.total_) {
        t->Fail("length " + std::to_string(length) + " where " + std::to_string(d.total_ - d.start_) +
                " was expected");
        return 0;
      }
      return line.size();
    };
    auto onBody = +[](char* data, size_t size, size_t n, void* user) -> size_t {
      auto* t = static_cast<Transfer*>(user);
      DownloadFile& d = *t->self;
      size_t len = size * n;
      // A result already recorded also stops any further writing.
      if (len == 0 || d.terminate_ || d.result_ != DownloadRunning) {
        t->Fail("cancelled");
        return 0;
      }
      const std::int64_t reached = d.start_ + d.received_;
      // Clipped to the expected total: with 1000 expected, 950 reached and a 100-byte block, 50
      // are written and the transfer then ends.
      const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(len), d.total_ - reached);
      if (want <= 0) return 0;
      if (d.fd_ < 0) {
        // Opened on the first body block; a resume writes into the existing file, a fresh start
        // creates or empties it.
        d.fd_ = d.start_ != 0 ? open(d.target_.c_str(), O_WRONLY | O_CLOEXEC)
                              : open(d.target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (d.fd_ < 0) {
          t->Fail(FileErrorReason(errno));
          return 0;
        }
      }
      const std::int64_t newTotal = reached + want;
      const bool written = WriteAll(d.fd_, data, static_cast<std::size_t>(want), reached);
      // Kept now, before the progress post can change errno.
      const int writeError = errno;
      // The block is on disk before the UI thread records how far the file goes.
      if (written && d.progress_) d.ui_.Post([progress = d.progress_, newTotal] { progress(newTotal); });
      if (!written) {
        t->Fail(FileErrorReason(writeError));
        return 0;
      }
      d.received_ += want;
      // Once the expected total is reached nothing more is read.
      return static_cast<size_t>(want) == len && newTotal < d.total_ ? len : 0;
    };
    auto onProgress = +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
      // A nonzero return aborts the transfer even while no data arrives.
      return static_cast<Transfer*>(user)->self->terminate_ ? 1 : 0;
    };
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // Without this libcurl never calls the progress function, and a stalled transfer could not be
    // cancelled.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);

    // Connection failures and aborts from the header callback both end here.
    if (!transfer.headersDone) {
      // No answer, or headers that could not be read.
      Finish(DownloadFailed, !transfer.reason.empty() ? transfer.reason : curl_easy_strerror(rc));
      return;
    }
    if (transfer.failed || terminate_) {
      Finish(DownloadFailed, !transfer.reason.empty() ? transfer.reason : "cancelled");
      return;
    }
    if (IsRedirect(transfer.status)) {
      // Relative locations resolve against the current address, which then becomes the next
      // round's address.
      std::string next = ResolveLocation(address, transfer.location);
      if (next.empty() || redirects >= MaxDownloadRedirects) {
        Finish(DownloadFailed, next.empty() ? "bad redirect" : "too many redirects");
        return;
      }
      address = next;
      continue;
    }
    // Ending short is reported as incomplete rather than failed, and the bytes received so far
    // stay in the file.
    const std::int64_t reached = start_ + received_;
    if (reached < total_)
      Finish(DownloadIncomplete, rc != CURLE_OK ? curl_easy_strerror(rc) : "connection closed early");
    else
      Finish(total_ == 0 ? DownloadFailed : DownloadComplete, "nothing expected");
    return;
  }
}

}  // namespace korvane
