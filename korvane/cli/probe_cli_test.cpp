// korvane-cli probe and download, run as a user runs them: a copy of the program and its
// tables in a fresh folder, against nginx on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "korvane/transfer/probe_test_support.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

using Result = testing::RunResult;

// Each test gets a fresh folder holding the program and its tables, plus a started nginx that
// serves the probe files; dir is declared before server, so it is built first and destroyed last.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two tables sit beside the program as they would after an install; a later test removes
    // mim.txt to cause a set-up failure.
    for (const char* f : {"korvane-cli", "mim.txt", "sgn.txt"})
      fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / f, dir / f);
    // An ASSERT in SetUp stops the test before any run against a server that did not start, and
    // shows nginx's error.
    ASSERT_TRUE(server.Start()) << server.Error();
    testing::WriteProbeFiles(server);
  }
  Result Run(const std::vector<std::string>& args) {
    return testing::RunProgram(dir.Path(), "korvane-cli", args);
  }
  TestFolder dir;
  testing::NginxServer server{testing::ProbeServerConfig()};
};

// There is one output line per address given, duplicates included (mp4 twice), in argument order.
// The redirect to a missing file shows its final address with the failed-probe size and "-" as
// kind.
TEST_F(CliTest, ProbePrintsEveryAddressInInputOrder) {
  const std::string mp4 = server.UrlFor("media.test", "/media/a.mp4");
  const std::string moved = server.UrlFor("media.test", "/tomissing");
  const std::string html = server.UrlFor("media.test", "/html/page.htm");
  // --resolve sends media.test to the loopback server, so no DNS lookup is needed.
  Result r = Run({"probe", "--resolve", server.ResolveEntry("media.test"), moved, mp4, html, mp4});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, moved + "\t" + server.UrlFor("media.test", "/missing.mp4") + "\t99000000000\t-\n" + mp4 +
                       "\t-\t1234\tmp4\n" + html + "\t-\t3013\thtm\n" + mp4 + "\t-\t1234\tmp4\n");
}

// Each of these must give exit code 2 and a message on stderr: no address, a malformed resolve
// entry, an unknown option, download without --total, a non-numeric total, and download without a
// file name.
TEST_F(CliTest, ProbeAndDownloadUsageAndSetUpErrors) {
  struct Case {
    std::vector<std::string> args;
    int rc;
  } cases[] = {{{"probe"}, 2},
               {{"probe", "--resolve", "nonsense", "http://a.test/"}, 2},
               {{"probe", "--bogus", "http://a.test/"}, 2},
               {{"download", "http://a.test/", "f"}, 2},
               {{"download", "http://a.test/", "--total", "x", "f"}, 2},
               {{"download", "http://a.test/", "--total", "10"}, 2}};
  for (const auto& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args[0] << " " << c.args.size();
    EXPECT_FALSE(r.err.empty());
  }
  // Without mim.txt, probe fails while working (code 3), not as bad usage (code 2).
  fs::remove(dir / "mim.txt");
  EXPECT_EQ(Run({"probe", server.Url("/media/a.mp4")}).rc, 3);
}

TEST_F(CliTest, DownloadExitCodes) {
  // --total equals the served size of 1234 bytes, so the whole file is written.
  Result r = Run({"download", server.Url("/media/a.mp4"), "a.mp4", "--total", "1234"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "255\n");
  EXPECT_EQ(FileSizeOrDefault(dir / "a.mp4", -1), 1234);

  // b.mp4 already holds 1000 bytes; with --offset=1000 only the remaining 234 are fetched, giving
  // 1234. This case also covers the --name=value option form.
  WriteFileAtomic(dir / "b.mp4", std::string(1000, 'a'));
  r = Run({"download", "--resolve", server.ResolveEntry("media.test"),
           server.UrlFor("media.test", "/media/a.mp4"), "b.mp4", "--total=1234", "--offset=1000"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(FileSizeOrDefault(dir / "b.mp4", -1), 1234);

  // A --total that disagrees with the served 1234 bytes makes the download fail with code 3.
  r = Run({"download", server.Url("/media/a.mp4"), "c.mp4", "--total", "99"});
  EXPECT_EQ(r.rc, 3);
  EXPECT_EQ(r.out, "6\n");
}

}  // namespace
}  // namespace korvane
