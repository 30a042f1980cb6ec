/*
 * Runs nginx as a child process for tests. The constructor makes a temporary folder holding a www
 * root and a temp directory. Start writes nginx.conf with every path inside that folder, forks and
 * execs nginx, then polls until the port accepts connections or the child exits; it retries on a
 * new port only when the error mentions "in use". Stop sends SIGTERM, escalates to SIGKILL after
 * five seconds and reaps the child. pid_ is positive only while a started child is unreaped.
 * AccessLog waits until a marker request is logged, then returns the log without marker lines.
 */
#include "tests/support/nginx_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvane::testing {
namespace {

// Binding to port 0 (sin_port stays zero) makes the kernel choose a free loopback port, which
// getsockname reads back. The result is 0 when any step fails. The socket closes before nginx
// binds, which is why Start retries.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

// A successful connect is the readiness test: nginx is listening on the port.
bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Asks for `path` on a connection of its own and reads the answer to its end; false when no
// answer came.
bool Fetch(int port, const std::string& path) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // "Connection: close" makes nginx close the connection after answering, so the read loop below
    // ends at end of file.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // answered turns true on the first byte read. The loop stops at end of file or on a read
    // error.
    if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      ssize_t n;
      while ((n = read(s, buffer, sizeof buffer)) > 0) answered = true;
    }
  }
  close(s);
  return answered;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns the first of the two usual install paths that is executable, else the bare name "nginx".
const char* NginxBinary() {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"})
    if (access(p, X_OK) == 0) return p;
  return "nginx";
}

}  // namespace

NginxServer::NginxServer(std::string serverConfig, std::string httpConfig)
    : serverConfig_(std::move(serverConfig)), httpConfig_(std::move(httpConfig)) {
  // mkdtemp fills in the XXXXXX in place, so tmpl then names the created folder. On failure
  // folder_ stays empty and Start reports "no temporary folder".
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-nginx-XXXXXX").string();
  if (mkdtemp(tmpl.data())) {
    folder_ = tmpl + "/";
    root_ = folder_ + "www/";
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(folder_ + "temp");
  }
}

// Stopping first means nginx is no longer writing into the folder while it is removed. The
// error_code keeps removal failures from throwing out of the destructor.
NginxServer::~NginxServer() {
  Stop();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

bool NginxServer::Start() {
  if (folder_.empty()) {
    error_ = "no temporary folder";
    return false;
  }
  // The port is free when picked; another process may take it before nginx binds it, so try
  // a few times.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each attempt takes a new port and rewrites the whole config (trunc) with it.
    port_ = FreePort();
    const std::string t = folder_ + "temp/";
    std::ofstream conf(folder_ + "nginx.conf", std::ios::trunc);
    // "daemon off" and "master_process off" keep the serving process as this very child, so pid_
    // is the process that answers. The "req" format logs only $request_uri, which AccessLog relies
    // on.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << folder_ << "nginx.pid;\n"
         << "error_log " << folder_ << "error.log warn;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  log_format req '$request_uri';\n"
         << "  access_log " << folder_ << "access.log req;\n"
         << "  client_body_temp_path " << t << "body;\n  proxy_temp_path " << t << "proxy;\n"
         << "  fastcgi_temp_path " << t << "fastcgi;\n  uwsgi_temp_path " << t << "uwsgi;\n"
         << "  scgi_temp_path " << t << "scgi;\n"
         << "  default_type application/octet-stream;\n"
         << "  keepalive_timeout 5;\n"
         << httpConfig_ << "\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root_ << ";\n"
         << serverConfig_ << "\n  }\n}\n";
    // Closing flushes the config to disk before nginx reads it.
    conf.close();

    const std::string config = folder_ + "nginx.conf";
    const std::string output = folder_ + "output.log";
    const char* binary = NginxBinary();
    // The parent's pid is taken before the fork so the child can tell whether it was reparented
    // before PR_SET_PDEATHSIG took effect.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
      error_ = "fork failed";
      return false;
    }
    if (pid == 0) {
      // nginx must not outlive a test that crashes or is killed, nor keep ctest's output pipe
      // open (ctest would wait for it): it dies with the test and writes to its own file.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
      // Standard output and error are appended to output.log, which Start reads into error_ on
      // failure.
      int in = open("/dev/null", O_RDONLY);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
      // Closes every inherited descriptor from 3 upward, so nginx keeps no pipe or socket of the
      // test open.
      close_range(3, ~0U, 0);
      // -p makes the folder nginx's prefix, and -c points it at the config just written.
      execl(binary, "nginx", "-p", folder_.c_str(), "-c", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // waitpid returns the pid once the child has exited; it is then reaped, so pid_ resets and
      // Stop will not signal it.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      if (Accepts(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stop does nothing when the child has already exited and been reaped above.
    Stop();
    error_ = "nginx did not start: " + ReadText(folder_ + "error.log") + ReadText(output);
    // Any other failure ends Start at once. An address in use tries again, up to five attempts,
    // and after the last one Start returns false with that attempt's error.
    if (error_.find("in use") == std::string::npos) return false;
  }
  return false;
}

void NginxServer::Stop() {
  // pid_ <= 0 means nginx was never started or is already reaped.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // waitpid returns 0 while the child still runs; any other result ends the wait.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

std::string NginxServer::Url(const std::string& path) const { return UrlFor("127.0.0.1", path); }

std::string NginxServer::UrlFor(const std::string& host, const std::string& path) const {
  return "http://" + host + ":" + std::to_string(port_) + path;
}

std::string NginxServer::ResolveEntry(const std::string& host) const {
  return host + ":" + std::to_string(port_) + ":127.0.0.1";
}

// Missing parent folders are created and an existing file is overwritten. Nothing reports a failed
// write.
void NginxServer::WriteFile(const std::string& relativePath, const std::string& content) const {
  std::filesystem::path p = root_ + relativePath;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string NginxServer::AccessLog() const {
  // nginx writes a request's line just after the answer's last byte, so a client holding its
  // answer can look before the line is there. The one nginx process serves its connections in
  // turn: once a marker asked for after those answers is logged, their lines are too.
  static std::atomic<unsigned> markers{0};
  const std::string prefix = "/.korvane-log-marker-";
  const std::string marker = prefix + std::to_string(++markers);
  const std::string path = folder_ + "access.log";
  // A server's own log format may follow the address with more fields.
  const auto logged = [&] {
    const std::string log = ReadText(path);
    return log.find(marker + "\n") != std::string::npos || log.find(marker + " ") != std::string::npos;
  };
  // Waits only when nginx runs and answered the marker request; otherwise the log is read as it
  // stands.
  if (pid_ > 0 && Fetch(port_, marker)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!logged() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string log = ReadText(path);
  std::string requests;
  // Copies the log line by line with each line's newline, dropping lines that start with the
  // marker prefix. A final line without a newline is kept as well.
  for (std::size_t at = 0, end; at < log.size(); at = end) {
    end = log.find('\n', at);
    end = end == std::string::npos ? log.size() : end + 1;
    if (log.compare(at, prefix.size(), prefix) != 0) requests.append(log, at, end - at);
  }
  return requests;
}

}  // namespace korvane::testing
