// korvane-cli probe over https: a certificate made for the test and trusted with --cacert,
// nginx speaking HTTP/2, and the probe threads keeping their connections between addresses.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "korvane/transfer/probe_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

int UnusedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

class HttpsProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"korvane-cli", "mim.txt", "sgn.txt"})
      fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / f, dir / f);
    const testing::RunResult cert =
        testing::RunProgram(dir.Path(), "/usr/bin/openssl",
                            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes", "-days", "1", "-subj", "/CN=media.test", "-addext",
                             "subjectAltName=DNS:media.test", "-keyout", "key.pem", "-out", "cert.pem"});
    ASSERT_EQ(cert.rc, 0) << cert.err;
    const std::string folder = fs::path(dir.Path()).string() + "/";
    for (int attempt = 0; attempt < 5 && !server; ++attempt) {
      tlsPort = UnusedPort();
      auto s = std::make_unique<testing::NginxServer>(
          testing::ProbeServerConfig() + "listen 127.0.0.1:" + std::to_string(tlsPort) +
              " ssl http2; ssl_certificate " + folder + "cert.pem; ssl_certificate_key " + folder +
              "key.pem; access_log " + folder + "tls.log conn;",
          "log_format conn '$connection $server_protocol $request_uri $body_bytes_sent';");
      if (s->Start()) server = std::move(s);
    }
    ASSERT_TRUE(server) << "nginx did not start";
    testing::WriteProbeFiles(*server);
  }
  std::string Url(const std::string& path) const {
    return "https://media.test:" + std::to_string(tlsPort) + path;
  }
  std::string Resolve() const { return "media.test:" + std::to_string(tlsPort) + ":127.0.0.1"; }
  std::string Log() const {
    std::ifstream in(fs::path(dir.Path()) / "tls.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  TestFolder dir;
  std::unique_ptr<testing::NginxServer> server;
  int tlsPort = 0;
};

TEST_F(HttpsProbe, TrustedCertificateGivesTheHttpAnswersOnKeptHttp2Connections) {
  std::vector<std::string> args = {"probe", "--resolve", Resolve(), "--cacert", "cert.pem"};
  std::string want;
  for (int round = 0; round < 4; ++round)
    for (const auto& [path, answer] : std::vector<std::pair<std::string, std::string>>{
             {"/media/a.mp4", "-\t1234\tmp4"},
             {"/plain/sig.bin", "-\t4000\tmp4"},
             {"/r301", "-\t1234\tmp4"}}) {  // as over http: the redirect is followed
      const std::string address = Url(path + "?" + std::to_string(round));
      args.push_back(address);
      want += address + "\t" + answer + "\n";  // the query keeps each address its own record
    }
  const testing::RunResult r = testing::RunProgram(dir.Path(), "korvane-cli", args);
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, want);

  std::istringstream log(Log());
  std::set<std::string> connections;
  int requests = 0;
  std::string connection, protocol, uri;
  long long sent = 0;
  for (; log >> connection >> protocol >> uri >> sent; ++requests) {
    EXPECT_EQ(protocol, "HTTP/2.0") << uri;
    // A stream cut short still carries what its window allowed: a probe asks for no more.
    EXPECT_LE(sent, 1024) << uri;
    connections.insert(connection);
  }
  EXPECT_EQ(requests, 16);  // twelve addresses and four redirects followed
  // One connection per probe thread at most, however many probes each thread ran.
  EXPECT_LE(connections.size(), 3u);
}

TEST_F(HttpsProbe, VerificationStaysOnAndAnUnreadableCertificateFileIsRefused) {
  const std::string address = Url("/media/a.mp4");
  testing::RunResult r =
      testing::RunProgram(dir.Path(), "korvane-cli", {"probe", "--resolve", Resolve(), address});
  EXPECT_EQ(r.rc, 0) << r.err;
  // A failed probe: size unknown, no kind.
  EXPECT_TRUE(r.out.starts_with(address + "\t")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\t99000000000\t-\n")) << r.out;
  EXPECT_EQ(Log(), "");  // refused at the handshake: no request reached the server

  r = testing::RunProgram(dir.Path(), "korvane-cli", {"probe", "--cacert", "missing.pem", address});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("missing.pem"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korvane
