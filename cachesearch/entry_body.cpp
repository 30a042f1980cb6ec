/*
 * Finds where the stored response lies in a cache file by reading its first bytes and trying known
 * formats in order: first a Chromium simple-cache entry by its initial magic, then a Firefox
 * cache2 entry by the metadata offset in its last four bytes, and otherwise the whole file as
 * plain. Each finder returns an EntryBody of byte segments. A malformed record gives a plain or
 * shorter body, not an error. LocateBody also keeps the bytes of the first segment that its head
 * read already holds, and ReadBodyHead uses them before reading again. BodyReader walks the
 * segments in order through SourceFile::ReadAt.
 */
#include "cachesearch/entry_body.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cachesearch {
namespace {

// Chromium simple cache (net/disk_cache/simple): little-endian records, 8-byte aligned.
constexpr std::uint64_t kSimpleInitialMagic = 0xfcfb6d1ba7725c30ULL;
constexpr std::uint64_t kSimpleFinalMagic = 0xf4fa6f45970d41d8ULL;
constexpr std::uint64_t kSimpleSparseMagic = 0xeb97bf016553676bULL;
constexpr std::int64_t kSimpleHeaderSize = 24;  // magic, version, key length, key hash
constexpr std::int64_t kSimpleEofSize = 24;     // magic, flags, crc, stream size
constexpr std::int64_t kSparseRangeSize = 32;   // magic, offset, length, crc
constexpr std::uint32_t kEofHasKeySha256 = 2;
constexpr std::int64_t kKeySha256Size = 32;

// Firefox cache2: metadata after the body, its offset in the last four bytes (big-endian);
// it opens with a hash of the chunk hashes, one 16-bit hash per 256 KiB chunk, then the header.
constexpr std::int64_t kFirefoxChunkSize = 256 * 1024;
constexpr std::int64_t kFirefoxHeaderSize = 32;  // version .. flags, eight 32-bit fields

// At most this many bytes are read from the start of a file to recognise its format.
constexpr std::size_t kHeadRead = 4096;

// Little-endian: the loop starts at the last byte, so the first byte ends up in the low eight
// bits.
std::uint64_t Le64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
std::uint32_t Le32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
// Big-endian: the first byte ends up in the high eight bits.
std::uint32_t Be32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// A zero or negative length gives no segment and size 0, so a computed length below zero becomes
// an empty body, never a negative size.
EntryBody Single(EntryFormat format, std::int64_t offset, std::int64_t length) {
  EntryBody body;
  body.format = format;
  if (length > 0) body.segments.push_back({offset, length});
  body.size = std::max<std::int64_t>(length, 0);
  return body;
}

// Bytes [offset, offset + n) of the file, served from the head buffer when it holds them.
bool ReadExact(const SourceFile& file, const std::string& head, std::int64_t offset, char* out,
               std::size_t n) {
  // Served from head only when the whole range lies inside it. Otherwise ReadAt is used, and a
  // short read at the file's end returns false, which callers treat as the record not being there.
  if (offset >= 0 && offset + static_cast<std::int64_t>(n) <= static_cast<std::int64_t>(head.size())) {
    std::memcpy(out, head.data() + offset, n);
    return true;
  }
  return file.ReadAt(offset, out, n) == n;
}

// Reads consecutive range records starting at pos, each a 32-byte record header followed by its
// data. It then orders them by logical offset and keeps the run that is contiguous from logical 0.
EntryBody ChromiumSparse(const SourceFile& file, const std::string& head, std::int64_t size,
                         std::int64_t pos) {
  struct Range {
    std::int64_t logical, length, at;
  };
  std::vector<Range> ranges;
  char rec[kSparseRangeSize];
  // Ranges are appended one after another; a torn last range ends the list.
  while (pos + kSparseRangeSize <= size && ReadExact(file, head, pos, rec, sizeof rec) &&
         Le64(rec) == kSimpleSparseMagic) {
    auto logical = static_cast<std::int64_t>(Le64(rec + 8));
    auto length = static_cast<std::int64_t>(Le64(rec + 16));
    std::int64_t at = pos + kSparseRangeSize;
    // A negative field, or data running past the file's end, stops the walk; the ranges read
    // before it are kept.
    if (logical < 0 || length < 0 || length > size - at) break;
    ranges.push_back({logical, length, at});
    pos = at + length;
  }
  // The sort is stable, so among ranges with the same logical offset the one stored first is used,
  // and the later ones are trimmed away as overlap.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const Range& a, const Range& b) { return a.logical < b.logical; });
  EntryBody body;
  body.format = EntryFormat::ChromiumSparse;
  std::int64_t end = 0;  // the body covers logical [0, end)
  for (const Range& r : ranges) {
    // A gap ends the body. For example, ranges at 0 (3 bytes) and at 5 give end 3, and the range
    // at 5 stops the loop.
    if (r.logical > end) break;
    // Overlap is trimmed. With (0, "abcd") and (2, "cdef"), end is 4 and skip is 2, so the second
    // segment starts 2 bytes into its data and adds 2, giving end 6.
    std::int64_t skip = end - r.logical;
    if (skip >= r.length) continue;
    body.segments.push_back({r.at + skip, r.length - skip});
    end += r.length - skip;
  }
  body.size = end;
  return body;
}

EntryBody Chromium(const SourceFile& file, const std::string& head, std::int64_t size) {
  // head holds at least the 24 header bytes, as LocateIn checked; the key length is the 32-bit
  // field at byte 12.
  const std::uint32_t key_length = Le32(head.data() + 12);
  const std::int64_t key_end = kSimpleHeaderSize + key_length;
  // A key that would run past the end of the file means this is not a well-formed entry.
  if (key_end > size) return Single(EntryFormat::Plain, 0, size);

  char rec[kSimpleEofSize];
  // Only the 8-byte magic after the key is read here; ChromiumSparse reads each record in full.
  if (key_end + kSparseRangeSize <= size && ReadExact(file, head, key_end, rec, 8) &&
      Le64(rec) == kSimpleSparseMagic)
    return ChromiumSparse(file, head, size, key_end);

  // No end record yet: the entry is still being written, and everything after the key is body.
  const std::int64_t last = size - kSimpleEofSize;
  if (last < key_end || !ReadExact(file, head, last, rec, sizeof rec) || Le64(rec) != kSimpleFinalMagic)
    return Single(EntryFormat::ChromiumStream, key_end, size - key_end);

  // "_0": body (stream 1), its end record, headers (stream 0), [key SHA-256], end record.
  const std::uint32_t flags = Le32(rec + 8);
  const std::int64_t stream0 = Le32(rec + 16);
  const std::int64_t sha = (flags & kEofHasKeySha256) ? kKeySha256Size : 0;
  // Example with the key hash: "BODY", an end record, 15 header bytes, 32 hash bytes, then an end
  // record with flags 3 and stream size 15. last is 4 + 24 + 15 + 32 past key_end, so body_end =
  // last - 32 - 15 - 24 = key_end + 4.
  const std::int64_t body_end = last - sha - stream0 - kSimpleEofSize;
  // The body's own end record must stand at body_end; a stream size that points before the key
  // fails the first test.
  if (body_end >= key_end && ReadExact(file, head, body_end, rec, sizeof rec) &&
      Le64(rec) == kSimpleFinalMagic)
    return Single(EntryFormat::ChromiumStream, key_end, body_end - key_end);
  // One stream and its end record (the "_1" file).
  if (stream0 == 0 && last - sha >= key_end)
    return Single(EntryFormat::ChromiumStream, key_end, last - sha - key_end);
  // A final record whose sizes fit neither layout leaves the whole file as the body.
  return Single(EntryFormat::Plain, 0, size);
}

bool FirefoxMetadataAt(const SourceFile& file, const std::string& head, std::int64_t size,
                       std::int64_t meta) {
  // The chunk count rounds up: a 300 KiB body has 2 chunks, so the header starts 4 + 2 * 2 = 8
  // bytes after meta. An empty body has no chunks.
  const std::int64_t chunks = (meta + kFirefoxChunkSize - 1) / kFirefoxChunkSize;
  const std::int64_t header = meta + 4 + 2 * chunks;
  // There must be room for the header, at least a key's terminating NUL and the trailing 4-byte
  // offset.
  if (header + kFirefoxHeaderSize + 1 + 4 > size) return false;
  char h[kFirefoxHeaderSize];
  if (!ReadExact(file, head, header, h, sizeof h)) return false;
  const std::uint32_t version = Be32(h);
  // The key size is the seventh header field, at byte 24.
  const std::int64_t key_size = Be32(h + 24);
  if (version < 1 || version > 15) return false;
  const std::int64_t key_end = header + kFirefoxHeaderSize + key_size;
  // An empty key, or one running into the trailing offset, rejects the guess; the key must also
  // end in a NUL byte.
  if (key_size == 0 || key_end + 1 + 4 > size) return false;
  char nul = 1;
  return ReadExact(file, head, key_end, &nul, 1) && nul == '\0';
}

}  // namespace

// AT_FDCWD makes openat resolve path the way open would.
SourceFile::SourceFile(const std::string& path) { Open(AT_FDCWD, path.c_str(), path); }

SourceFile::SourceFile(int folder, const std::string& name, const std::string& path) {
  Open(folder, name.c_str(), path);
}

void SourceFile::Open(int folder, const char* name, const std::string& path) {
  // Non-blocking, so that a named pipe among the files cannot hang the walk; only regular
  // files are read.
  fd_ = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  struct stat st {};
  // A directory is reported as EISDIR and any other non-regular file as EINVAL. The descriptor is
  // closed before throwing because the destructor does not run when a constructor throws.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd_);
    fd_ = -1;
    throw std::system_error(error, std::generic_category(), "cannot open " + path);
  }
  // Kept so that SizeAtOpen and Stat describe the file as it was opened, even if it changes later.
  status_ = st;
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Asks the system again, so the result can differ from SizeAtOpen for a file still being written.
std::int64_t SourceFile::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw std::system_error(errno, std::generic_category(), "stat");
  return st.st_size;
}

// pread may return fewer bytes than asked, so the read loops and retries on EINTR. A return of 0
// is the end of the file, and the short count is returned.
std::size_t SourceFile::ReadAt(std::int64_t offset, char* buffer, std::size_t n) const {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, buffer + done, n - done, offset + static_cast<std::int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "read");
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

EntryBody LocateBody(const SourceFile& file) { return LocateBody(file, file.SizeAtOpen()); }

namespace {

// The Chromium magic is checked first; only after that is the tail read as a Firefox metadata
// offset.
EntryBody LocateIn(const SourceFile& file, const std::string& head, std::int64_t size) {
  if (head.size() >= static_cast<std::size_t>(kSimpleHeaderSize) && Le64(head.data()) == kSimpleInitialMagic)
    return Chromium(file, head, size);

  if (size >= 4) {
    char tail[4];
    if (ReadExact(file, head, size - 4, tail, 4)) {
      const std::int64_t meta = Be32(tail);
      // The offset must lie before the last four bytes; the Firefox body is then [0, meta).
      if (meta < size - 4 && FirefoxMetadataAt(file, head, size, meta))
        return Single(EntryFormat::Firefox, 0, meta);
    }
  }
  return Single(EntryFormat::Plain, 0, size);
}

}  // namespace

EntryBody LocateBody(const SourceFile& file, std::int64_t size) {
  // At most kHeadRead bytes, and none for a size of zero or less; head is then shrunk to what the
  // read returned.
  std::string head(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kHeadRead)), '\0');
  head.resize(file.ReadAt(0, head.data(), head.size()));
  // A file that grew past the given size counts as at least as long as the bytes already read.
  size = std::max<std::int64_t>(size, static_cast<std::int64_t>(head.size()));
  EntryBody body = LocateIn(file, head, size);
  // Keep what the head read already holds of the body, so typing it needs no further read.
  if (!body.segments.empty()) {
    const BodySegment& first = body.segments.front();
    // This applies only when the first segment starts inside head. With a 5000-byte key, the body
    // starts past the 4096 head bytes and head stays empty.
    if (first.offset < static_cast<std::int64_t>(head.size()))
      body.head = head.substr(static_cast<std::size_t>(first.offset),
                              static_cast<std::size_t>(std::min<std::int64_t>(
                                  first.length, static_cast<std::int64_t>(head.size()) - first.offset)));
  }
  return body;
}

// segment_ and within_ keep the position between calls, so successive reads continue across
// segment boundaries. A short file read stops early and returns what was read.
std::size_t BodyReader::Read(char* buffer, std::size_t n) {
  std::size_t done = 0;
  while (done < n && segment_ < body_.segments.size()) {
    const BodySegment& s = body_.segments[segment_];
    std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(n - done), s.length - within_));
    std::size_t got = file_.ReadAt(s.offset + within_, buffer + done, want);
    done += got;
    within_ += static_cast<std::int64_t>(got);
    if (got < want) break;  // the file shrank under us
    if (within_ == s.length) {
      ++segment_;
      within_ = 0;
    }
  }
  return done;
}

std::string ReadBodyHead(const SourceFile& file, const EntryBody& body, std::size_t n) {
  // Served from the stored head when it holds n bytes, or when it is the whole body and nothing
  // more exists; otherwise the bytes are read through a BodyReader.
  if (body.head.size() >= n) return body.head.substr(0, n);
  if (static_cast<std::int64_t>(body.head.size()) == body.size) return body.head;
  std::string bytes(n, '\0');
  BodyReader reader(file, body);
  bytes.resize(reader.Read(bytes.data(), n));
  return bytes;
}

std::string ReadBodyHead(const std::string& path, std::size_t n) {
  SourceFile file(path);
  return ReadBodyHead(file, LocateBody(file), n);
}

EntryBody BodyOf(const std::string& path) {
  SourceFile file(path);
  return LocateBody(file);
}

}  // namespace cachesearch
