#pragma once
// Exactly one Korvane process owns the persistent engine profile: the engine corrupts a profile
// that two processes use. The owner holds an exclusive flock on a lock file beside the profile
// for as long as it runs; the kernel drops it when the process ends, however it ends.
#include <string>

namespace korvane::rules {

// The lock file beside the profile's storage in dataFolder (with a trailing "/").
std::string ProfileLockPath(const std::string& dataFolder);

class ProfileLock {
 public:
  enum class State { Held, Busy, Failed };

  // Tries once, without waiting. Programs this process starts do not inherit the lock.
  explicit ProfileLock(const std::string& path);
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // Held: this object owns the profile. Busy: another owns it. Failed: the file could not be
  // opened or locked (Error() says why); nobody may be assumed to own it.
  State Result() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  State state_ = State::Failed;
  std::string error_;
};

}  // namespace korvane::rules
