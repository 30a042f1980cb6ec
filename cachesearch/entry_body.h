#pragma once
// The body of a cache file: the stored response that a user means by "the file in the cache".
// A plain file is its own body. A Chromium simple-cache entry keeps the body after a header and
// the key (the "_0" file), or as ranges with small headers (the sparse "_s" file: the body is the
// contiguous data from offset 0). A Firefox cache2 entry keeps the body first and its metadata
// after it. Anything that is not a well-formed entry of the format it looks like is plain.
// Sizes are 64-bit everywhere: bodies of 2 GiB and more are common for video.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace cachesearch {

enum class EntryFormat { Plain, ChromiumStream, ChromiumSparse, Firefox };

// One piece of the body: bytes [offset, offset + length) of the file.
struct BodySegment {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};

struct EntryBody {
  EntryFormat format = EntryFormat::Plain;
  std::vector<BodySegment> segments;  // in body order
  std::int64_t size = 0;              // sum of the segments' lengths
  std::string head;                   // the body's first bytes, as far as locating it read them
};

// A file opened for reading; others may keep reading and writing it meanwhile.
class SourceFile {
 public:
  // Throws std::system_error when the file cannot be opened or is not a regular file.
  explicit SourceFile(const std::string& path);
  // The same for name inside an open folder; path only names the file in errors.
  SourceFile(int folder, const std::string& name, const std::string& path);
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  int Descriptor() const { return fd_; }
  std::int64_t Size() const;  // the size at this moment
  std::int64_t SizeAtOpen() const { return status_.st_size; }
  const struct stat& Stat() const { return status_; }  // as it was when opened
  // Reads up to n bytes at offset; fewer only at the end of the file. Throws std::system_error.
  std::size_t ReadAt(std::int64_t offset, char* buffer, std::size_t n) const;

 private:
  void Open(int folder, const char* name, const std::string& path);
  int fd_ = -1;
  struct stat status_ {};
};

// Finds the body in a file of the given size. Never fails on content; I/O errors are thrown.
EntryBody LocateBody(const SourceFile& file, std::int64_t file_size);
EntryBody LocateBody(const SourceFile& file);  // with the size the file had when opened

// Reads a body front to back across its segments.
class BodyReader {
 public:
  BodyReader(const SourceFile& file, const EntryBody& body) : file_(file), body_(body) {}
  // Fills up to n bytes; returns 0 at the end of the body. Throws std::system_error.
  std::size_t Read(char* buffer, std::size_t n);

 private:
  const SourceFile& file_;
  const EntryBody& body_;
  std::size_t segment_ = 0;
  std::int64_t within_ = 0;
};

// The first n bytes of a body (fewer when it is shorter). Throws std::system_error.
std::string ReadBodyHead(const SourceFile& file, const EntryBody& body, std::size_t n);
std::string ReadBodyHead(const std::string& path, std::size_t n);

// The body of the file at path; throws std::system_error when it cannot be opened or read.
EntryBody BodyOf(const std::string& path);

}  // namespace cachesearch
