/*
 * Checks that the lock has one owner across objects in one process, across a forked process that
 * is killed, and across a program spawned by the owner, and that a path that cannot be opened
 * gives Failed rather than an owner.
 */
#include "korvane/rules/profile_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_folder.h"

extern char** environ;

namespace korvane::rules {
namespace {

using State = ProfileLock::State;

TEST(ProfileLock, OneOwnerAtATimeAcrossObjectsAndProcesses) {
  TestFolder data;
  const std::string path = ProfileLockPath(data.Path());
  EXPECT_EQ(path, data / "engine.lock");
  {
    ProfileLock first(path);
    EXPECT_EQ(first.Result(), State::Held);
    // A second open descriptor of the same file conflicts with the first, even inside one process.
    ProfileLock second(path);
    EXPECT_EQ(second.Result(), State::Busy);
  }
  // Both destructors ran at the end of the block, so the lock is free again.
  EXPECT_TRUE(ProfileLock(path).Held());

  // Another process holds it until it ends, however it ends.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child takes the lock, reports through the pipe, and waits in pause until it is killed;
  // SIGKILL shows that the lock is released without a clean exit.
  if (child == 0) {
    ProfileLock owner(path);
    const char c = owner.Held() ? '1' : '0';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, '1');
  EXPECT_EQ(ProfileLock(path).Result(), State::Busy);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(ProfileLock(path).Held());
  close(ready[0]);
  close(ready[1]);
}

TEST(ProfileLock, AProgramStartedByTheOwnerDoesNotKeepTheLock) {
  TestFolder data;
  const std::string path = ProfileLockPath(data.Path());
  auto owner = std::make_unique<ProfileLock>(path);
  ASSERT_TRUE(owner->Held());
  // As Dramlet or Vantrel is started: every descriptor not closed on exec goes along.
  char sleepName[] = "sleep";
  char seconds[] = "60";
  char* argv[] = {sleepName, seconds, nullptr};
  pid_t started = -1;
  // The spawned program inherits every descriptor not closed on exec and is still running when the
  // owner goes, so a free lock shows that the descriptor did not go along.
  ASSERT_EQ(posix_spawn(&started, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  owner.reset();
  EXPECT_TRUE(ProfileLock(path).Held());
  kill(started, SIGKILL);
  waitpid(started, nullptr, 0);
}

TEST(ProfileLock, AnUnusableFileIsAFailureNotAnOwner) {
  // The folder cannot be created under /proc, so open fails, and the error begins with the path
  // and ": ".
  ProfileLock lock("/proc/no-such-folder/engine.lock");
  EXPECT_EQ(lock.Result(), State::Failed);
  EXPECT_NE(lock.Error().find("/proc/no-such-folder/engine.lock: "), std::string::npos);
}

}  // namespace
}  // namespace korvane::rules
