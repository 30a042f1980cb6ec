/*
 * Saves one variant to a file by fetching its segments concurrently and writing them in order,
 * then giving the result the target name. SaveVariant writes into a ".part" file held by a
 * PartFile, whose destructor removes that name. A variant with a separate audio track is fetched
 * into two temporary files, which RemuxAudioVideo joins into the part file. TrackFetcher drives a
 * libcurl multi handle with a pool of jobs, keeps finished segments by index and flushes them in
 * order. Once the head segment grows past a threshold, it streams that segment straight to the
 * file.
 */
#include "korvane/streams/stream_save.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

namespace korvane::streams {
namespace {

namespace fs = std::filesystem;

// Segments held in memory ahead of the one being written: bounds memory when the head is slow.
constexpr std::size_t kReadAhead = 8;
// The segment next in line goes straight to the file past this many bytes, so a stream that is
// one large file (a single-file DASH representation) never sits whole in memory.
constexpr std::size_t kStreamHeadAfter = 16 * 1024;

// An open file removed again unless Keep() is called.
class PartFile {
 public:
  explicit PartFile(std::string path) : path_(std::move(path)) {
    // O_EXCL makes the open fail if the name already exists, so an existing file is never
    // overwritten; ok() reports the failure.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // fsync comes before close so the data reaches the disk before the file is linked or remuxed;
  // fd_ is set to -1 first, so the destructor does not close the descriptor again.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::fsync(fd) == 0 && ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Loops over short writes and retries on EINTR; a write of zero bytes counts as a failure.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::size_t AppendSegmentBody(char* data, std::size_t size, std::size_t count, void* user);

// Fetches one track's init and media segments in order into one file descriptor.
class TrackFetcher {
 public:
  TrackFetcher(const Track& track, int fd, const FetchContext& context, SaveProgress& progress,
               const SaveProgressCallback& callback, const std::atomic<bool>* stop)
      : fd_(fd), context_(context), progress_(progress), callback_(callback), stop_(stop) {
    // items_ holds the init segment first when there is one, then the media segments, as pointers
    // into the Track, which must outlive the fetcher.
    if (track.init) items_.push_back(&*track.init);
    for (const auto& s : track.segments) items_.push_back(&s);
  }

  bool Run(std::string& error) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi) {
      error = "libcurl could not start";
      return false;
    }
    multi_ = multi.get();
    // A fixed pool of MaxSegmentsInFlight jobs, each with its own easy handle, reused from segment
    // to segment.
    for (int k = 0; k < MaxSegmentsInFlight; ++k) {
      free_.push_back(std::make_unique<Job>(context_.http, *this));
      if (!free_.back()->handle.ok()) {
        error = "libcurl could not start";
        return false;
      }
    }
    std::size_t next = 0;
    bool ok = true;
    while (ok && written_ < items_.size()) {
      if (stop_ && stop_->load()) {
        error = "stopped";
        ok = false;
        break;
      }
      while (!free_.empty() && next < items_.size() && next < written_ + kReadAhead) Start(next++, 0);
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      bool finished = false;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        finished = true;
        if (!Finished(msg->easy_handle, msg->data.result, error)) ok = false;
      }
      if (ok && !Flush(error)) ok = false;
      // A freed handle starts the next segment at once rather than after the others' next bytes.
      if (ok && running > 0 && !finished) curl_multi_poll(multi_, nullptr, 0, 500, nullptr);
    }
    // On exit, transfers still running are detached before their jobs and handles are destroyed;
    // the multi handle is cleaned up afterwards by its unique_ptr.
    for (auto& [handle, job] : busy_) curl_multi_remove_handle(multi_, handle);
    busy_.clear();
    return ok;
  }

 private:
  struct Job {
    Job(const HttpOptions& options, TrackFetcher& fetcher) : handle(options), owner(&fetcher) {}
    CurlHandle handle;
    TrackFetcher* owner;
    std::size_t index = 0;
    int attempt = 0;
    std::string body;
    // Bytes of this segment already in the file, from startOffset on.
    std::int64_t streamed = 0;
    off_t startOffset = -1;
  };
  friend std::size_t AppendSegmentBody(char*, std::size_t, std::size_t, void*);

  // Called as a segment's bytes arrive: the head segment, plain and answered as asked, is moved
  // to the file; every other one waits in memory for its turn. False stops the transfer.
  bool StreamIfHead(Job& job) {
    const Segment& s = *items_[job.index];
    // Only the head segment, unencrypted and with at least kStreamHeadAfter bytes buffered, is
    // streamed; encrypted data must be whole to decrypt. Returning true here just goes on
    // buffering.
    if (job.index != written_ || !s.keyAddress.empty() || job.body.size() < kStreamHeadAfter) return true;
    long status = 0;
    curl_easy_getinfo(job.handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // A 200 answer to a range request holds the whole resource, which Finished cuts down later, so
    // it stays in memory.
    if (!(status == 206 || (status == 200 && s.rangeStart < 0))) return true;
    // Records where this segment's first byte lands, so Rewind can truncate back to it.
    if (job.startOffset < 0) job.startOffset = ::lseek(fd_, 0, SEEK_CUR);
    if (job.startOffset < 0 || !WriteAll(fd_, job.body)) {
      // Kept here because libcurl only sees an aborted transfer; Finished reports this message
      // instead.
      writeError_ = std::string("cannot write: ") + std::strerror(errno);
      return false;
    }
    job.streamed += static_cast<std::int64_t>(job.body.size());
    progress_.bytes += static_cast<std::int64_t>(job.body.size());
    job.body.clear();
    if (callback_) callback_(progress_);
    return true;
  }

  // A retried segment starts again where its first bytes went.
  bool Rewind(Job& job) {
    // A segment held only in memory has nothing to undo; a streamed one loses both its progress
    // count and its bytes in the file.
    if (job.streamed == 0) return true;
    progress_.bytes -= job.streamed;
    job.streamed = 0;
    return ::ftruncate(fd_, job.startOffset) == 0 && ::lseek(fd_, job.startOffset, SEEK_SET) >= 0;
  }

  void Start(std::size_t index, int attempt) {
    std::unique_ptr<Job> job = std::move(free_.back());
    free_.pop_back();
    job->index = index;
    job->attempt = attempt;
    job->body.clear();
    job->streamed = 0;
    job->startOffset = -1;
    const Segment& s = *items_[index];
    job->handle.Reset();
    ApplyStreamRequest(job->handle, s.address, context_);
    CURL* c = job->handle.get();
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendSegmentBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, job.get());
    std::string range;
    // An inclusive byte range: start 100 with length 50 gives "100-149", and a length of 0 or less
    // gives the open-ended "100-".
    if (s.rangeStart >= 0)
      range = std::to_string(s.rangeStart) + "-" +
              (s.rangeLength > 0 ? std::to_string(s.rangeStart + s.rangeLength - 1) : std::string());
    // A null range clears one left on the handle by an earlier segment.
    curl_easy_setopt(c, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
    curl_multi_add_handle(multi_, c);
    busy_[c] = std::move(job);
  }

  // One finished transfer: kept when good, retried when not, the save failed when out of tries.
  bool Finished(CURL* handle, CURLcode result, std::string& error) {
    auto it = busy_.find(handle);
    if (it == busy_.end()) return true;
    std::unique_ptr<Job> job = std::move(it->second);
    busy_.erase(it);
    curl_multi_remove_handle(multi_, handle);
    const Segment& s = *items_[job->index];
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    std::string reason;
    std::optional<std::string> body;
    // A write error raised while streaming ends the save at once, without a retry.
    if (!writeError_.empty()) {
      error = writeError_;
      free_.push_back(std::move(job));
      return false;
    }
    if (result != CURLE_OK) {
      reason = curl_easy_strerror(result);
    } else if (status == 206 || (status == 200 && s.rangeStart < 0)) {
      body = std::move(job->body);
    } else if (status == 200 && static_cast<std::int64_t>(job->body.size()) > s.rangeStart) {
      // A server that ignores Range sends the whole resource: cut the range out of it.
      body =
          job->body.substr(static_cast<std::size_t>(s.rangeStart),
                           s.rangeLength > 0 ? static_cast<std::size_t>(s.rangeLength) : std::string::npos);
    } else {
      reason = "HTTP " + std::to_string(status);
    }
    if (body && !s.keyAddress.empty()) {
      // Decrypt sets reason on failure; key failures begin with "key", which the retry check below
      // relies on.
      body = Decrypt(*body, s, reason);
    }
    // A failed attempt's streamed bytes are undone both before a retry and before a final failure.
    if (!body && !Rewind(*job)) {
      error = std::string("cannot write: ") + std::strerror(errno);
      free_.push_back(std::move(job));
      return false;
    }
    if (!body) {
      // A key that is not 16 bytes or data that does not decrypt will not improve on retry.
      if (job->attempt < SegmentRetries && reason.rfind("key", 0) != 0) {
        const std::size_t index = job->index;
        const int attempt = job->attempt + 1;
        free_.push_back(std::move(job));
        // Start takes the job just returned to the pool, so a retry never waits for a free slot.
        Start(index, attempt);
        return true;
      }
      // Items are numbered from 1 in the message, and the init segment, when present, is item 1.
      error = "segment " + std::to_string(job->index + 1) + " failed (" + reason + "): " + s.address;
      free_.push_back(std::move(job));
      return false;
    }
    // Held until Flush reaches its index; a head segment that was streamed arrives here with only
    // its remaining bytes.
    ready_[job->index] = std::move(*body);
    free_.push_back(std::move(job));
    return true;
  }

  std::optional<std::string> Decrypt(const std::string& data, const Segment& s, std::string& reason) {
    // Each key address is fetched once per fetcher and reused; the key must be exactly 16 bytes.
    auto key = keys_.find(s.keyAddress);
    if (key == keys_.end()) {
      auto fetched = FetchManifest(s.keyAddress, context_);
      if (!fetched || fetched->body.size() != 16) {
        reason = fetched ? "key is not 16 bytes" : "key " + fetched.error();
        return std::nullopt;
      }
      std::array<unsigned char, 16> k{};
      std::memcpy(k.data(), fetched->body.data(), 16);
      key = keys_.emplace(s.keyAddress, k).first;
    }
    auto plain = DecryptAes128(data, key->second, s.iv);
    if (!plain) reason = "key does not decrypt the segment";
    return plain;
  }

  bool Flush(std::string& error) {
    // Writes ready segments from written_ onward up to the first gap; segments that arrived out of
    // order wait in ready_.
    for (auto it = ready_.find(written_); it != ready_.end(); it = ready_.find(written_)) {
      if (!WriteAll(fd_, it->second)) {
        error = std::string("cannot write: ") + std::strerror(errno);
        return false;
      }
      progress_.bytes += static_cast<std::int64_t>(it->second.size());
      ++progress_.segmentsDone;
      ready_.erase(it);
      ++written_;
      if (callback_) callback_(progress_);
      // Segments that arrived together are written together; a stop asked between them still
      // counts, also when the last one has just been written.
      if (stop_ && stop_->load()) {
        error = "stopped";
        return false;
      }
    }
    return true;
  }

  int fd_;
  const FetchContext& context_;
  SaveProgress& progress_;
  const SaveProgressCallback& callback_;
  const std::atomic<bool>* stop_;
  std::vector<const Segment*> items_;
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Job>> free_;
  // Jobs in transfer, keyed by their easy handle so that Finished can find them from a CURLMsg.
  std::map<CURL*, std::unique_ptr<Job>> busy_;
  std::map<std::size_t, std::string> ready_;
  std::map<std::string, std::array<unsigned char, 16>> keys_;
  // Index of the next item to write; every item before it is already in the file.
  std::size_t written_ = 0;
  std::string writeError_;
};

std::size_t AppendSegmentBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* job = static_cast<TrackFetcher::Job*>(user);
  job->body.append(data, size * count);
  // Returning 0 makes libcurl abort the transfer, which Finished then handles through writeError_.
  return job->owner->StreamIfHead(*job) ? size * count : 0;
}

std::size_t ItemCount(const Track& t) { return t.segments.size() + (t.init ? 1 : 0); }

}  // namespace

std::string SavedExtension(const Variant& v) {
  // A separate audio track, fragmented MP4 segments or DASH give "mp4"; otherwise the segments are
  // saved as "ts".
  return v.audio || v.main.fragmentedMp4 || v.kind == StreamKind::Dash ? "mp4" : "ts";
}

Result<std::int64_t> SaveVariant(const Variant& variant, const std::string& target, const FetchContext& context,
                                 const SaveProgressCallback& callback, const std::atomic<bool>* stop) {
  // Protected and live content is refused before any file is created.
  if (variant.main.protectedContent || (variant.audio && variant.audio->protectedContent))
    return Failure(std::string(ProtectedStreamMessage));
  if (variant.main.live || (variant.audio && variant.audio->live)) return Failure("a live stream is not saved");
  if (variant.main.segments.empty()) {
    return Failure("the variant has no segments");
  }
  std::error_code ec;
  // Checked up front to fail early; link() below still refuses a name that appears later.
  if (fs::exists(target, ec)) {
    return Failure("file exists: " + target);
  }
  SaveProgress progress;
  // One total for both tracks, so progress runs on across video and audio.
  progress.segmentsTotal = ItemCount(variant.main) + (variant.audio ? ItemCount(*variant.audio) : 0);
  PartFile part(target + ".part");
  if (!part.ok()) {
    return Failure("cannot create " + part.path() + ": " + std::strerror(errno));
  }
  std::string error;
  if (!variant.audio) {
    if (!TrackFetcher(variant.main, part.fd(), context, progress, callback, stop).Run(error)) return Failure(error);
  } else {
    // Both temporary names are removed by their destructors on every return; only the remuxed part
    // file goes on.
    PartFile video(target + ".video.part"), audio(target + ".audio.part");
    if (!video.ok() || !audio.ok()) {
      return Failure("cannot create a temporary file beside " + target + ": " + std::strerror(errno));
    }
    // The video track is fetched first, then the audio, both sharing one progress and one stop
    // flag.
    if (!TrackFetcher(variant.main, video.fd(), context, progress, callback, stop).Run(error) ||
        !TrackFetcher(*variant.audio, audio.fd(), context, progress, callback, stop).Run(error))
      return Failure(error);
    // Closed, and so synced, before the remuxer opens them by path.
    if (!video.Close() || !audio.Close()) {
      return Failure("cannot write a temporary file beside " + target);
    }
    if (auto remuxed = RemuxAudioVideo(video.path(), audio.path(), part.path()); !remuxed) {
      return Failure(remuxed.error());
    }
  }
  if (!part.Close()) {
    return Failure("cannot write " + part.path() + ": " + std::strerror(errno));
  }
  // link() refuses an existing name, so a file that appeared meanwhile is never replaced.
  if (::link(part.path().c_str(), target.c_str()) != 0) {
    return Failure("cannot create " + target + ": " + std::strerror(errno));
  }
  // Once this returns, PartFile's destructor unlinks the part name, leaving only target; a failed
  // size query gives -1.
  return static_cast<std::int64_t>(fs::file_size(target, ec));
}

}  // namespace korvane::streams
