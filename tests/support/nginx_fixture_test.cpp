// A test that crashes or is killed must not leave its nginx running, nor holding the output pipe
// ctest reads (ctest would then wait for the pipe until its timeout).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/nginx_fixture.h"

extern char** environ;

namespace korvane::testing {
namespace {

constexpr const char* kHelperVariable = "KORVANE_NGINX_HELPER";

// Reads what is available within `timeout`; false at end of file or when nothing came.
bool ReadSome(int fd, std::string& text, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  text.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  // Reparented and not reaped (an init that does not wait): a zombie is gone as well.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  stat >> pidText >> name >> state;
  return state == "Z";
}

// Run by DiesWithAKilledTest in a process of its own, which it then kills.
TEST(NginxLifetime, HelperHoldingAServer) {
  if (!std::getenv(kHelperVariable)) GTEST_SKIP() << "runs only when started by DiesWithAKilledTest";
  NginxServer server;
  ASSERT_TRUE(server.Start()) << server.Error();
  std::cout << "nginx-folder " << server.Folder() << "\nnginx-pid " << server.Pid() << std::endl;
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(NginxLifetime, DiesWithAKilledTest) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  std::vector<std::string> env{std::string(kHelperVariable) + "=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=NginxLifetime.HelperHoldingAServer";
  char* argv[] = {filter.data(), nullptr};

  const pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    // Its output goes to a pipe, as a test's output goes to ctest.
    if (dup2(pipeFds[1], 1) < 0 || dup2(pipeFds[1], 2) < 0) _exit(127);
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  close(pipeFds[1]);

  std::string output;
  pid_t nginx = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (nginx < 0 && std::chrono::steady_clock::now() < deadline &&
         ReadSome(pipeFds[0], output, std::chrono::seconds(30))) {
    const auto at = output.find("nginx-pid ");
    const auto end = at == std::string::npos ? at : output.find('\n', at);
    if (end != std::string::npos) nginx = std::atoi(output.c_str() + at + 10);
  }
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  ASSERT_GT(nginx, 0) << output;

  // End of file on the pipe: nothing left holds its writing end.
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    std::string more;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) closed = !ReadSome(pipeFds[0], more, std::chrono::milliseconds(0));
  }
  close(pipeFds[0]);
  EXPECT_TRUE(closed) << "nginx holds the test's output open";

  bool gone = false;
  for (int i = 0; i < 100 && !(gone = Gone(nginx)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!gone) kill(nginx, SIGKILL);
  EXPECT_TRUE(gone) << "nginx " << nginx << " outlived the killed test";
  // The killed helper could not remove its server's folder.
  const auto folderAt = output.find("nginx-folder ");
  if (folderAt != std::string::npos) {
    const auto start = folderAt + 13;
    const std::string folder = output.substr(start, output.find('\n', start) - start);
    std::error_code ec;
    if (folder.find("korvane-nginx-") != std::string::npos) std::filesystem::remove_all(folder, ec);
  }
}

}  // namespace
}  // namespace korvane::testing
