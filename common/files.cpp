/*
 * Thin wrappers over POSIX calls that report failure as an empty optional, a fallback value or
 * false. Replacing writes go to a per-process temporary name beside the target, are synced, then
 * renamed over it. Moves and links lean on the kernel refusing to overwrite an existing name.
 */
#include "common/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/paths.h"

namespace korvane {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupting read() is not an error, so the read is retried.
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return out;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text->size(); ++i) {
    char c = (*text)[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      // CR LF counts as one line end, so "a\r\n\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Text after the last line end is a line; "a\n" gives one line, not two.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool WriteFileAtomic(const std::string& path, const std::string& content, mode_t createMode) {
  auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) EnsureFolder(path.substr(0, slash + 1));

  mode_t mode = createMode;
  struct stat st {};
  bool exists = stat(path.c_str(), &st) == 0;
  // Only bits both already set and allowed remain: an existing 0777 file with createMode 0666 gets
  // 0666.
  if (exists) mode = st.st_mode & createMode & 07777;

  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The pid and counter make the name unique; a name already taken (EEXIST) just tries the next
    // number.
    tmp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // open() applied the umask; an existing file's own mode is kept as it was.
  if (exists) fchmod(fd, mode);

  bool ok = true;
  const char* p = content.data();
  std::size_t left = content.size();
  while (ok && left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data is synced before the rename, so the final name never points at unwritten content.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

std::int64_t FileSizeOrDefault(const std::string& path, std::int64_t fallback) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  struct stat st {};
  std::int64_t size = fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : fallback;
  close(fd);
  return size;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Only these errors mean renameat2 or its flag is unsupported; any other, such as EEXIST, is
  // final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing target just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    errno = error;
    return false;
  }
  return true;
}

bool LinkOver(const std::string& source, const std::string& target) {
  const std::string held = target + ".held";
  ::unlink(held.c_str());
  if (::link(source.c_str(), held.c_str()) != 0) return false;
  if (::rename(held.c_str(), target.c_str()) == 0) return true;
  ::unlink(held.c_str());
  return false;
}

bool CreateNewFile(const std::string& path) {
  // O_EXCL refuses any existing entry, a dangling symbolic link included, failing with EEXIST.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace korvane
