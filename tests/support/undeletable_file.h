#pragma once
// A file that unlink refuses, also for root: the immutable flag where the filesystem and the
// process's capabilities allow it, otherwise (not root) its folder without write permission,
// which then holds for every file in it. Undone on destruction so that the test folder can go.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace korvane {

class UndeletableFile {
 public:
  explicit UndeletableFile(std::filesystem::path file) : file_(std::move(file)) {
    immutable_ = SetImmutable(true);
    if (!immutable_ && ::geteuid() != 0) {
      std::error_code ec;
      std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove, ec);
      readOnlyFolder_ = !ec;
    }
  }
  ~UndeletableFile() {
    std::error_code ec;
    if (readOnlyFolder_)
      std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ec);
    if (immutable_) SetImmutable(false);
  }
  UndeletableFile(const UndeletableFile&) = delete;
  UndeletableFile& operator=(const UndeletableFile&) = delete;

  bool Holds() const { return immutable_ || readOnlyFolder_; }
  // Why neither way was open, for a skipped test.
  std::string Reason() const {
    return "cannot set the immutable flag (" + reason_ +
           ") and, as root, folder permissions do not stop unlink";
  }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done) reason_ = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return done;
  }

  std::filesystem::path file_;
  bool immutable_ = false, readOnlyFolder_ = false;
  std::string reason_;
};

}  // namespace korvane
