/*
 * Runs a program as a child of the test. RunProgram prepares argv, the path and the output file
 * names, then forks. The child (StartChild) redirects stdin from /dev/null and stdout and stderr
 * into .run.out and .run.err, changes into the folder, applies the file size limit and execs. A
 * close-on-exec pipe tells the parent whether exec happened. The parent waits for the exit, reads
 * both files into the result and deletes them.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace korvane::testing {
namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Between fork and exec only async-signal-safe calls: everything is prepared before the fork.
[[noreturn]] void StartChild(pid_t parent, const char* folder, const char* outFile, const char* errFile,
                             const RunLimits& limits, const char* path, char* const* argv, int reportFd) {
  // Dies with the test even when the test is killed; the check closes the race with an early death.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
  int in = open("/dev/null", O_RDONLY);
  // O_TRUNC keeps an earlier run's output from remaining in the files.
  int out = open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(folder) != 0) {
    // The errno goes down the report pipe so the parent sees that the start failed.
    int e = errno;
    [[maybe_unused]] auto n = write(reportFd, &e, sizeof e);
    _exit(127);
  }
  if (limits.maxFileBytes) {
    // An ignored signal stays ignored across exec, so the program gets EFBIG rather than SIGXFSZ.
    signal(SIGXFSZ, SIG_IGN);
    rlimit r{static_cast<rlim_t>(*limits.maxFileBytes), static_cast<rlim_t>(*limits.maxFileBytes)};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  execv(path, argv);
  int e = errno;
  [[maybe_unused]] auto n = write(reportFd, &e, sizeof e);
  _exit(127);
}

}  // namespace

RunResult RunProgram(const std::filesystem::path& folder, const std::string& program,
                     const std::vector<std::string>& args, const RunLimits& limits) {
  const std::string outFile = std::filesystem::absolute(folder / ".run.out").string();
  const std::string errFile = std::filesystem::absolute(folder / ".run.err").string();
  const std::string dir = folder.string();
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A bare name such as "tool" becomes "./tool", which execv resolves against the folder the child
  // changed into.
  const std::string path = program.find('/') == std::string::npos ? "./" + program : program;

  RunResult r;
  // The child reports a failure to start through this pipe; exec closes it on success.
  int report[2];
  // If the pipe cannot be made, the program never runs and the result keeps rc -1 and empty
  // output.
  if (pipe2(report, O_CLOEXEC) != 0) return r;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0)
    StartChild(parent, dir.c_str(), outFile.c_str(), errFile.c_str(), limits, path.c_str(), argv.data(),
               report[1]);
  // The parent drops its copy of the write end, so its read sees end of file once exec closes the
  // child's copy.
  close(report[1]);
  bool started = false;
  if (pid > 0) {
    int e = 0;
    ssize_t n;
    while ((n = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    // End of file (n == 0) means exec succeeded; an errno read from the pipe means it did not.
    started = n == 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // rc stays -1 when the program did not start or was ended by a signal.
    if (started && WIFEXITED(status)) r.rc = WEXITSTATUS(status);
  }
  close(report[0]);
  r.out = Slurp(outFile);
  r.err = Slurp(errFile);
  std::error_code ec;
  std::filesystem::remove(outFile, ec);
  std::filesystem::remove(errFile, ec);
  return r;
}

}  // namespace korvane::testing
