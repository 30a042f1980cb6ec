/*
 * Helpers for saving cache entry bodies as files. LinkFileName and UniqueFileName build file names
 * that fit kMaxNameBytes without splitting a UTF-8 character. CompareCopy sorts an existing copy
 * against the entry body as Missing, Prefix, Overhang or Different. AppendNewBytes, MendCopy and
 * CutToBody change a copy to match the body. The body's bytes are read through ReadBody, which
 * joins the entry's segments into one offset space.
 */
#include "korvane/capture/capture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cachesearch/entry_body.h"
#include "cachesearch/save_names.h"
#include "common/text.h"

namespace korvane::capture {
namespace {

constexpr std::size_t kBlock = 512 * 1024;
// How many bytes CompareCopy checks at the body's start and again at its end.
constexpr std::int64_t kHeadCompare = 64 * 1024;
// End records and headers an entry appends when it is complete; a copy that outgrew its body by
// more than this is not the body's copy.
constexpr std::int64_t kMaxOverhang = 64 * 1024;

// The longest start of text that fits n bytes without splitting a UTF-8 character.
std::string_view CutUtf8(std::string_view text, std::size_t n) {
  // Steps back past UTF-8 continuation bytes (10xxxxxx), so the cut lands just before a lead byte.
  // Example: for "é" (0xC3 0xA9) with n 1, text[1] is a continuation byte, so n drops to 0 and the
  // result is empty.
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// An empty kind is rejected, so it gives no bare "." extension.
bool AlnumOnly(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

std::string FitName(std::string stem, std::string_view ext) {
  std::string name = std::string(CutUtf8(stem, kMaxNameBytes - ext.size())) + std::string(ext);
  // The check is on the whole name, so an empty stem with a non-empty ext keeps the ext alone as
  // the name.
  if (name.empty() || name == "." || name == "..") name = "Unknown" + std::string(ext);
  return name;
}

// Bytes [offset, offset + n) of a body.
std::size_t ReadBody(const cachesearch::SourceFile& file, const cachesearch::EntryBody& body,
                     std::int64_t offset, char* out, std::size_t n) {
  // Body offsets count across the segments in order. Example: with segments of 100 and 200 bytes,
  // offset 150 and n 50, the first segment ends at 100 and is skipped. The read then takes 50
  // bytes at the second segment's file offset plus 50. A short read stops early, and the caller
  // sees done below n.
  std::size_t done = 0;
  std::int64_t start = 0;
  for (const auto& seg : body.segments) {
    if (done == n) break;
    const std::int64_t end = start + seg.length;
    if (offset < end) {
      const std::int64_t within = offset - start;
      const std::size_t want =
          static_cast<std::size_t>(std::min(static_cast<std::int64_t>(n - done), seg.length - within));
      const std::size_t got = file.ReadAt(seg.offset + within, out + done, want);
      done += got;
      offset += static_cast<std::int64_t>(got);
      if (got < want) break;
    }
    start = end;
  }
  return done;
}

std::string ReadFileRange(int fd, std::int64_t offset, std::size_t n) {
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, out.data() + done, n - done, offset + static_cast<std::int64_t>(done));
    // An interrupted pread is retried. End of file or an error ends the loop, and the string
    // shrinks to the bytes read, so a comparison against it fails on length.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return out;
}

// Owns one descriptor and closes it when leaving scope, including when a cachesearch call throws.
// It cannot be copied, so no descriptor is closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string_view NamePart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  // Without a slash the whole path is the name.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string LinkFileName(std::string_view text, std::string_view info, std::string_view kind) {
  std::string stem(text);
  std::string ext;
  // Example: text "Song", info "Artist" and kind "mp3" give "Song - Artist" after CleanFileName,
  // plus ".mp3". A kind that is not purely ASCII alphanumeric gives no extension.
  if (kind == "mp3") {
    if (!info.empty()) stem += " - " + std::string(info);
    ext = ".mp3";
  } else if (AlnumOnly(kind)) {
    ext = "." + std::string(kind);
  }
  return FitName(cachesearch::CleanFileName(stem), ext);
}

std::string UniqueFileName(std::string_view base, std::string_view ext) {
  std::string b(base);
  // Drops an extension equal to ext, compared case-insensitively, so it is not doubled when
  // FitName appends ext.
  if (!ext.empty() && AsciiLowerCase(cachesearch::FileExtension(NamePart(b))) == ext)
    b.resize(b.size() - ext.size());
  const std::size_t cut = b.size() - NamePart(b).size();
  const std::string folder = b.substr(0, cut);
  std::string stem = b.substr(cut);
  std::string candidate = folder + FitName(stem, ext);
  if (!PathExists(candidate)) return candidate;
  // A name that already ends in " (N)" counts on from its title.
  const std::size_t open = stem.rfind(" (");
  // The size check needs at least one digit between " (" and ")". Example: if "song (3)" is taken,
  // the stem becomes "song" and the search tries "song (2)", then "song (3)", and so on.
  if (open != std::string::npos && stem.size() > open + 3 && stem.back() == ')' &&
      IsDigits(std::string_view(stem).substr(open + 2, stem.size() - open - 3)))
    stem.resize(open);
  // The loop has no bound and ends only on a free name. The stem is cut so that the " (N)" tail
  // always fits.
  for (unsigned n = 2;; ++n) {
    const std::string tail = " (" + std::to_string(n) + ")" + std::string(ext);
    candidate = folder + std::string(CutUtf8(stem, kMaxNameBytes - tail.size())) + tail;
    if (!PathExists(candidate)) return candidate;
  }
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat, so a dangling symbolic link still counts as taken.
  return ::lstat(path.c_str(), &st) == 0;
}

std::int64_t FileSize(const std::string& path, std::int64_t fallback) {
  struct stat st {};
  // Missing paths and non-regular files give fallback; stat follows links.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fallback;
  return st.st_size;
}

bool SameContent(const std::string& a, const std::string& b) {
  Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
  Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (fa.get() < 0 || fb.get() < 0) return false;
  struct stat sa {
  }, sb{};
  // Files of different size, or non-regular files, differ without being read.
  if (::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0 || !S_ISREG(sa.st_mode) ||
      !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
    return false;
  for (std::int64_t at = 0; at < sa.st_size; at += static_cast<std::int64_t>(kBlock)) {
    if (ReadFileRange(fa.get(), at, kBlock) != ReadFileRange(fb.get(), at, kBlock)) return false;
  }
  return true;
}

std::int64_t BodySize(const std::string& source) {
  try {
    return cachesearch::BodyOf(source).size;
  } catch (const std::exception&) {
    // -1 when cachesearch::BodyOf throws.
    return -1;
  }
}

CopyState CompareCopy(const std::string& source, const std::string& copy) {
  Fd out(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
  // Only a missing file is Missing; any other open failure counts as Different.
  if (out.get() < 0) return errno == ENOENT ? CopyState::Missing : CopyState::Different;
  struct stat st {};
  if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode)) return CopyState::Different;
  const std::int64_t copySize = st.st_size;
  try {
    cachesearch::SourceFile in(source);
    const cachesearch::EntryBody body = cachesearch::LocateBody(in, in.Size());
    auto same = [&](std::int64_t at, std::int64_t n) {
      std::string a(static_cast<std::size_t>(n), '\0');
      if (ReadBody(in, body, at, a.data(), a.size()) != a.size()) return false;
      return ReadFileRange(out.get(), at, a.size()) == a;
    };
    // Only the first min(64 KiB, copy size, body size) bytes are compared; an empty copy compares
    // nothing and falls through to Prefix.
    if (!same(0, std::min({kHeadCompare, copySize, body.size}))) return CopyState::Different;
    // A copy no longer than the body is a Prefix when its head matches; bytes past the first 64
    // KiB are not checked.
    if (copySize <= body.size) return CopyState::Prefix;
    if (body.format == cachesearch::EntryFormat::Plain || copySize - body.size > kMaxOverhang)
      return CopyState::Different;
    const std::int64_t from = std::max<std::int64_t>(0, body.size - kHeadCompare);
    // The last up to 64 KiB of the body are compared at the same offsets in the copy. Example: for
    // a body of 1,000,000 bytes and a copy of 1,010,000, the overhang is 10,000 (within the
    // limit), so 65,536 bytes from 934,464 are compared.
    return same(from, body.size - from) ? CopyState::Overhang : CopyState::Different;
  } catch (const std::exception&) {
    return CopyState::Different;
  }
}

bool AppendNewBytes(const std::string& source, const std::string& copy, std::int64_t& bytes) {
  bytes = 0;
  try {
    cachesearch::SourceFile in(source);
    const cachesearch::EntryBody body = cachesearch::LocateBody(in, in.Size());
    Fd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (out.get() < 0) return false;
    struct stat st {};
    if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::int64_t remaining = body.size - st.st_size;
    // A copy longer than the body fails before anything is written.
    if (remaining < 0) return false;
    std::vector<char> block(kBlock);
    std::int64_t at = st.st_size;
    while (at < body.size) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, body.size - at));
      const std::size_t got = ReadBody(in, body, at, block.data(), want);
      std::size_t written = 0;
      // Partial writes are continued and EINTR is retried. bytes counts what actually reached the
      // file, even when a later step fails.
      while (written < got) {
        ssize_t w = ::write(out.get(), block.data() + written, got - written);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        written += static_cast<std::size_t>(w);
        bytes += w;
      }
      if (got < want) return false;
      at += static_cast<std::int64_t>(got);
    }
    // True only when exactly the missing tail was written. A copy already as long as the body
    // writes nothing and returns true.
    return bytes == remaining;
  } catch (const std::exception&) {
    return false;
  }
}

bool MendCopy(const std::string& source, const std::string& copy, std::int64_t& bytes) {
  bytes = 0;
  std::int64_t firstDifferent = -1;
  try {
    cachesearch::SourceFile in(source);
    const cachesearch::EntryBody body = cachesearch::LocateBody(in, in.Size());
    Fd out(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    if (out.get() < 0) return false;
    struct stat st {};
    // A copy longer than the body fails without changes.
    if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > body.size) return false;
    std::string block(kBlock, '\0');
    for (std::int64_t at = 0; at < st.st_size; at += static_cast<std::int64_t>(kBlock)) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, st.st_size - at));
      block.resize(want);
      // The copy is compared block by block. firstDifferent is a block start, so up to one block
      // of matching bytes is truncated and rewritten.
      if (ReadBody(in, body, at, block.data(), want) != want || ReadFileRange(out.get(), at, want) != block) {
        firstDifferent = at;
        break;
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  // When every block matches, the result is true with bytes 0, and no missing tail is appended.
  if (firstDifferent < 0) return true;
  // The read descriptor is already closed here, since it left scope with the try block.
  if (::truncate(copy.c_str(), firstDifferent) != 0) return false;
  return AppendNewBytes(source, copy, bytes);
}

bool CutToBody(const std::string& source, const std::string& copy) {
  const std::int64_t size = BodySize(source);
  // Drops whatever the copy holds past the body's size. An unreadable body (-1) leaves the copy as
  // it is and returns false.
  return size >= 0 && ::truncate(copy.c_str(), size) == 0;
}

}  // namespace korvane::capture
