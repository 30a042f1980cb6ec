/*
 * Takes the profile lock in the constructor by opening the lock file and trying a non-blocking
 * exclusive flock once. Only a Held object keeps its descriptor open, and its destructor's close
 * releases the lock.
 */
#include "korvane/rules/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane::rules {

// dataFolder must already end in "/"; none is added.
std::string ProfileLockPath(const std::string& dataFolder) { return dataFolder + "engine.lock"; }

ProfileLock::ProfileLock(const std::string& path) {
  // O_CLOEXEC: a started Dramlet or Vantrel would otherwise keep the profile locked after we end.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error_ = path + ": " + std::strerror(errno);
    return;
  }
  int rc;
  // Retried only when a signal interrupts the call.
  do rc = flock(fd_, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Held;
    return;
  }
  // EWOULDBLOCK means another descriptor holds the lock; Busy leaves the error text empty.
  state_ = errno == EWOULDBLOCK ? State::Busy : State::Failed;
  if (state_ == State::Failed) error_ = path + ": " + std::strerror(errno);
  // Closed when not held, so a Busy or Failed object holds no descriptor.
  close(fd_);
  fd_ = -1;
}

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace korvane::rules
