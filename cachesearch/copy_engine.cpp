/*
 * Copies each listed source's body, as located by LocateBody, to its paired target, in kCopyBlock
 * chunks with a stop check and a progress report after each chunk. CopyFileList drives the list:
 * it picks a target name that meets no earlier target of the same list, opens it through
 * TargetFile, which refuses the source itself, and passes source, body and target to a BodyCopier.
 * The copier walks the body's segments, moving from copy_file_range to sendfile to read and write
 * as each way stops working. One buffer is shared across all files. The first failure or stop ends
 * the list, and the result names the target left open.
 */
#include "cachesearch/copy_engine.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cachesearch/entry_body.h"
#include "cachesearch/save_names.h"
#include "common/text.h"

namespace cachesearch {
namespace {

// With no slash the whole path is the name; with a trailing slash it is empty.
std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class TargetFile {
 public:
  TargetFile(const std::string& path, const SourceFile& source) {
    // Truncating the source itself would destroy what is being copied.
    struct stat t {
    }, s{};
    // Same device and inode catches the source under another spelling or through a link; a target
    // that does not exist yet fails stat and skips the test.
    if (::stat(path.c_str(), &t) == 0 && ::fstat(source.Descriptor(), &s) == 0 && t.st_dev == s.st_dev &&
        t.st_ino == s.st_ino)
      throw std::system_error(EINVAL, std::generic_category(),
                              "target " + path + " is the source file itself");
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + path);
  }
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;
  ~TargetFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Descriptor() const { return fd_; }
  // fd_ is cleared before close, so the destructor never closes a second time, even when close
  // throws.
  void Close(const std::string& path) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path);
  }

 private:
  int fd_ = -1;
};

// write may put fewer bytes than asked: the loop advances past what was written, and EINTR simply
// retries.
void WriteAll(int fd, const char* data, std::size_t n, const std::string& path) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write " + path);
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
}

// These errors mean this way of copying does not work for these files, not that the copy failed.
bool KernelCopyUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Moves a body's bytes to the end of what the target holds: in the kernel while the file
// systems allow it, else through a buffer. Each file starts with the fastest way again.
class BodyCopier {
 public:
  // Only references are kept: source, body, path, calls and buffer must outlive the copier, which
  // CopyFileList ensures by scope.
  BodyCopier(const SourceFile& source, const EntryBody& body, int target, const std::string& path,
             const KernelCopyCalls& calls, std::vector<char>& buffer)
      : source_(source), body_(body), target_(target), path_(path), calls_(calls), buffer_(buffer) {}

  // Copies up to n bytes of the body; fewer only when the source shrank or the body ended.
  std::int64_t Copy(std::int64_t n) {
    // Example: segments (offset 100, length 3000) and (5000, 2000) with n = 4096 copy 3000 bytes
    // from 100, then 1096 from 5000, leaving segment_ 1 and within_ 1096.
    std::int64_t done = 0;
    while (done < n && segment_ < body_.segments.size()) {
      const BodySegment& s = body_.segments[segment_];
      const std::int64_t want = std::min(n - done, s.length - within_);
      const std::int64_t got = Piece(s.offset + within_, want);
      done += got;
      within_ += got;
      // A short piece leaves segment_ and within_ where the source ended; done tells the caller
      // how much arrived.
      if (got < want) break;  // the file shrank under us
      if (within_ == s.length) {
        ++segment_;
        within_ = 0;
      }
    }
    return done;
  }

 private:
  enum class Way { CopyFileRange, SendFile, ReadWrite };

  std::int64_t Piece(std::int64_t offset, std::int64_t n) {
    std::int64_t done = 0;
    while (done < n) {
      const auto want = static_cast<std::size_t>(n - done);
      // at is a copy for the kernel calls to advance; done alone tracks progress through the
      // source.
      off_t at = static_cast<off_t>(offset + done);
      ssize_t got = 0;
      if (way_ == Way::ReadWrite) {
        // The buffer is sized once, on the first fallback of any file, and reused for all later
        // files.
        if (buffer_.empty()) buffer_.resize(static_cast<std::size_t>(kCopyBlock));
        got = static_cast<ssize_t>(
            source_.ReadAt(offset + done, buffer_.data(), std::min(want, buffer_.size())));
        // A zero-byte read means the source ends here, and Piece returns short.
        if (got == 0) break;
        WriteAll(target_, buffer_.data(), static_cast<std::size_t>(got), path_);
        done += got;
        continue;
      }
      // Both calls read at an explicit offset and write at the target's current position, so each
      // piece is appended to the target.
      got = way_ == Way::CopyFileRange ? calls_.copyFileRange(source_.Descriptor(), &at, target_, want)
                                       : calls_.sendFile(target_, source_.Descriptor(), &at, want);
      if (got > 0) {
        done += got;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // Nothing copied short of the end can also mean a file system that copies nothing this
      // way; the next way decides whether the source really ended.
      if (got == 0 || KernelCopyUnsupported(errno)) {
        // way_ lives in the copier, so a fallback holds for the rest of this file and the next
        // file starts again with CopyFileRange.
        way_ = way_ == Way::CopyFileRange ? Way::SendFile : Way::ReadWrite;
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
    }
    return done;
  }

  const SourceFile& source_;
  const EntryBody& body_;
  const int target_;
  const std::string& path_;
  const KernelCopyCalls& calls_;
  std::vector<char>& buffer_;
  Way way_ = Way::CopyFileRange;
  std::size_t segment_ = 0;
  std::int64_t within_ = 0;
};

// The targets this list has written, by name and by file, so that neither another spelling of
// the path nor a link to an earlier copy overwrites it.
class WrittenTargets {
 public:
  // Example: when "out.mp3" clashes, NumberedPath(target, 2), then 3 and so on are tried until one
  // meets neither a name nor a file written before.
  std::string Unused(const std::string& target) const {
    if (!Clashes(target)) return target;
    for (int n = 2;; ++n) {
      std::string candidate = NumberedPath(target, n);
      if (!Clashes(candidate)) return candidate;
    }
  }
  // Add is called after TargetFile created the file, so stat finds it and its device and inode are
  // recorded.
  void Add(const std::string& target) {
    names_.push_back(Normal(target));
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) files_.push_back({st.st_dev, st.st_ino});
  }

 private:
  static std::string Normal(const std::string& path) {
    // Lexical normalizing folds "a/./b" and "a//b" into "a/b" without touching the disk; links are
    // caught by the inode test instead.
    return std::filesystem::path(path).lexically_normal().string();
  }
  bool Clashes(const std::string& target) const {
    if (std::find(names_.begin(), names_.end(), Normal(target)) != names_.end()) return true;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return false;
    return std::find(files_.begin(), files_.end(), std::pair{st.st_dev, st.st_ino}) != files_.end();
  }
  std::vector<std::string> names_;
  std::vector<std::pair<dev_t, ino_t>> files_;
};

}  // namespace

KernelCopyCalls KernelCopyCalls::System() {
  KernelCopyCalls calls;
  // A null output offset makes copy_file_range write at the target's position and move it,
  // appending like sendfile.
  calls.copyFileRange = [](int in, off_t* inOffset, int out, std::size_t n) {
    return ::copy_file_range(in, inOffset, out, nullptr, n, 0);
  };
  calls.sendFile = [](int out, int in, off_t* inOffset, std::size_t n) {
    return ::sendfile(out, in, inOffset, n);
  };
  return calls;
}

// Splits the trimmed text at "\r", "\n" or "\r\n". Example: "a\r\nb\n\nc" gives "a", "b", "" and
// "c"; blank lines inside are kept, and an empty trimmed text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  const std::string t(korvane::Trimmed(text));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t end = t.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(t.substr(start));
      break;
    }
    lines.push_back(t.substr(start, end - start));
    start = end + 1;
    // A "\n" right after "\r" belongs to the same break.
    if (t[end] == '\r' && start < t.size() && t[start] == '\n') ++start;
  }
  return lines;
}

CopyResult CopyFileList(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                        std::int64_t total, const WalkControl& control, CopyNaming naming,
                        const CopyProgressFn& progress, const KernelCopyCalls& calls) {
  CopyResult result;
  std::int64_t copied = 0;
  int lastPercent = -1;
  std::string lastName;
  bool nameShown = false;
  std::string current;
  auto report = [&] {
    // A source that grew since the total was taken must not push the bar past its end.
    int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(copied * 100 / total, 100)) : 100;
    // A report is sent only when the percent or the name changes, and always for the first.
    if (percent != lastPercent || !nameShown || current != lastName) {
      lastPercent = percent;
      lastName = current;
      nameShown = true;
      if (progress) progress(percent, current);
    }
  };
  std::vector<char> buffer;  // only when a file falls back to read and write
  WrittenTargets writtenTargets;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Only the pump runs here; the flag is first checked before the file's first full block.
    if (control.pump) control.pump();
    const std::string& from = sources[i];
    try {
      // More sources than targets fails at the first source that has no target.
      if (i >= targets.size()) throw std::runtime_error("no target for " + from);
      SourceFile source(from);
      const std::string to = writtenTargets.Unused(targets[i]);
      // The name goes into written before the target is created, so a target that cannot be
      // created is still listed there.
      result.written.push_back(to);
      TargetFile target(to, source);
      writtenTargets.Add(to);
      // From here until the close succeeds, openTarget names the partly written file that a stop
      // or failure leaves behind.
      result.openTarget = to;
      current = BaseName(naming == CopyNaming::Target ? to : from);
      const EntryBody body = LocateBody(source);
      BodyCopier copier(source, body, target.Descriptor(), to, calls, buffer);
      // Were kCopyBlock 4096, a 10000-byte body would copy as 2 checked blocks and a rest of 1808;
      // an empty body copies no blocks and a rest of 0.
      const std::int64_t blocks = body.size / kCopyBlock;
      const std::int64_t rest = body.size % kCopyBlock;
      for (std::int64_t b = 0; b < blocks; ++b) {
        // The stop check comes before each full block only; the rest is copied without one.
        if (!control.Continue()) {
          result.status = CopyResult::Cancelled;
          return result;
        }
        copied += copier.Copy(kCopyBlock);
        report();
      }
      copied += copier.Copy(rest);
      report();
      target.Close(to);
      result.openTarget.clear();
      ++result.filesCopied;
    } catch (const std::exception& e) {
      result.status = CopyResult::Failed;
      result.error = e.what();
      return result;
    }
  }
  return result;
}

CopyResult CopyFileList(const std::string& sources, const std::string& targets, std::int64_t total,
                        const WalkControl& control, CopyNaming naming, const CopyProgressFn& progress) {
  // Sources and targets are paired by line position after splitting.
  return CopyFileList(SplitLines(sources), SplitLines(targets), total, control, naming, progress);
}

}  // namespace cachesearch
