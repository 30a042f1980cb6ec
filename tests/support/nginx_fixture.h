#pragma once
// A real nginx on loopback for end-to-end tests: its own config, pid, temp paths and logs in a
// temporary folder, one process (no master, no user switch) in the foreground as a child of
// the test, on a free port; stopped and removed with the object. nginx is killed when the thread
// that started it ends or the test process dies, however it dies.
#include <sys/types.h>

#include <string>

namespace korvane::testing {

class NginxServer {
 public:
  // serverConfig goes inside `server { listen 127.0.0.1:PORT; root ROOT; ... }`; httpConfig
  // inside `http { ... }` before it. Start() must be called before use.
  explicit NginxServer(std::string serverConfig = {}, std::string httpConfig = {});
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // Starts nginx and waits until it accepts connections. False (see Error()) when it could not.
  bool Start();
  void Stop();
  const std::string& Error() const { return error_; }

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }  // -1 when not running
  // "http://127.0.0.1:PORT" + path.
  std::string Url(const std::string& path = "/") const;
  // "http://HOST:PORT" + path; reach HOST through ResolveEntry (libcurl's resolve option).
  std::string UrlFor(const std::string& host, const std::string& path = "/") const;
  // "HOST:PORT:127.0.0.1".
  std::string ResolveEntry(const std::string& host) const;

  // The document root, with a trailing "/"; files may be added while the server runs.
  const std::string& Root() const { return root_; }
  void WriteFile(const std::string& relativePath, const std::string& content) const;
  // The access log's text (one line per request: "$request_uri"), holding every request
  // answered before the call. A server config may log to "access.log" in a format of its own
  // whose lines start with "$request_uri " to have more fields.
  std::string AccessLog() const;
  // The folder holding everything of this server, with a trailing "/".
  const std::string& Folder() const { return folder_; }

 private:
  std::string serverConfig_, httpConfig_;
  std::string folder_, root_, error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace korvane::testing
