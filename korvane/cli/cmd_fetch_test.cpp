// korvane-cli fetch against nginx on loopback: the names a list entry is saved under, the saved
// bytes, and the answers that save nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korvane/cli/cli_test_folder.h"
#include "tests/support/nginx_fixture.h"

namespace korvane {
namespace {

// Deterministic bytes that step by 7 letters: index 0 is 'a', 1 is 'h', 2 is 'o'. Saved files can
// be compared without fixture files.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7) % 26);
  return s;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Fields in the order a links line holds them. The defaults give a plain http page address and "-"
// as the alternative address.
struct Record {
  std::string title, info, address, size, pageAddress = "http://a.test/page", altAddress = "-", kind;
};

// Eight tab-separated fields, with the fourth always left empty.
std::string LinksLine(const Record& r) {
  return r.title + "\t" + r.info + "\t" + r.address + "\t\t" + r.size + "\t" + r.pageAddress + "\t" +
         r.altAddress + "\t" + r.kind + "\n";
}

class FetchTest : public CliFolderTest {
 protected:
  static void SetUpTestSuite() {
    // sub_filter rewrites bodies under /nolength/, so nginx answers there without a
    // Content-Length.
    server_ = new testing::NginxServer(R"(
      location /nolength/ { sub_filter 'zzz' 'y'; sub_filter_types *; }
    )");
    ASSERT_TRUE(server_->Start()) << server_->Error();
    // Files are written once for the whole suite and shared by every test.
    server_->WriteFile("files/a.bin", Pattern(70000));
    server_->WriteFile("files/clip.mp4", Pattern(1234));
    server_->WriteFile("files/clip", Pattern(10));
    server_->WriteFile("nolength/a.bin", Pattern(5000));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    CliFolderTest::SetUp();
    // Each test gets its own empty out folder, which the tests check is left empty after failures.
    std::filesystem::create_directory(dir / "out");
  }
  // Rewrites links.txt on each call. Passing {} as more drops --into, so the folder comes from the
  // FINI.ini settings in the state folder.
  testing::RunResult Fetch(const std::vector<Record>& records, const std::string& row,
                           std::vector<std::string> more = {"--into", "out"}) {
    std::string text;
    for (const Record& r : records) text += LinksLine(r);
    Write("links.txt", text);
    std::vector<std::string> args = {"--links", "links.txt", "--row", row, "--state-dir", dir.Path()};
    args.insert(args.end(), more.begin(), more.end());
    return Cli("fetch", args);
  }
  static testing::NginxServer* server_;
};
testing::NginxServer* FetchTest::server_ = nullptr;

TEST_F(FetchTest, SavesTheEntryUnderTheWindowsName) {
  const std::string a = server_->Url("/files/a.bin");
  // The kind field gives the extension ("mp3", "flv"). With kind "-" the extension comes from the
  // address path, without the query. A kind like "../x" adds none. The Cyrillic case checks that a
  // cut never splits a two-byte UTF-8 letter.
  struct Case {
    const char* what;
    Record record;
    std::string name, content;
  } cases[] = {
      {"mp3 with info",
       {"Song", "Artist", server_->Url("/files/a.bin?f=.mp3"), "70000", {}, "-", "mp3"},
       "Song - Artist.mp3",
       Pattern(70000)},
      {"300 characters",
       {std::string(300, 't'), "", a, "70000", {}, "-", "flv"},
       std::string(200, 't') + ".flv",
       Pattern(70000)},
      {"empty title", {"", "", a, "70000", {}, "-", "flv"}, "Unknown.flv", Pattern(70000)},
      {"kind - and a query",
       {"Clip", "", server_->Url("/files/clip.mp4?x=1"), "1234", {}, "-", "-"},
       "Clip.mp4",
       Pattern(1234)},
      {"kind that is no extension",
       {"Clip", "", server_->Url("/files/clip"), "10", {}, "-", "../x"},
       "Clip",
       Pattern(10)},
      {"cut at a two-byte letter",
       {"a" + Repeat("я", 125), "", a, "70000", {}, "-", "mp4"},
       "a" + Repeat("я", 122) + ".mp4",
       Pattern(70000)},
      {"size unknown: the answer's length",
       {"Big", "", a, "99000000000", {}, "-", "bin"},
       "Big.bin",
       Pattern(70000)},
  };
  // All cases save into the same out folder, so each expects a distinct name; a repeated name
  // would get a number.
  for (const Case& c : cases) {
    auto r = Fetch({c.record}, "1");
    const std::string path = dir / ("out/" + c.name);
    EXPECT_EQ(r.rc, 0) << c.what << ": " << r.out << r.err;
    EXPECT_EQ(r.out, "saved\t" + path + "\t" + std::to_string(c.content.size()) + "\n") << c.what;
    EXPECT_EQ(ReadWholeFile(path), c.content) << c.what;
    // The partial file is renamed away on success, so no ".part" remains.
    EXPECT_FALSE(std::filesystem::exists(path + ".part")) << c.what;
  }
}

// The existing file keeps its bytes, and the new one gets " (2)" before the extension.
TEST_F(FetchTest, AnExistingNameGetsANumberAndStays) {
  Write("out/Clip.flv", "mine");
  auto r = Fetch({{"Clip", "", server_->Url("/files/clip"), "10", {}, "-", "flv"}}, "1");
  EXPECT_EQ(r.out, "saved\t" + (dir / "out/Clip (2).flv") + "\t10\n");
  EXPECT_EQ(Read("out/Clip.flv"), "mine");
  EXPECT_EQ(Read("out/Clip (2).flv"), Pattern(10));
}

TEST_F(FetchTest, EntryNumbersFollowThePaneAndTheFolderFollowsTheSettings) {
  // Two rows of one size and kind show as one while identical rows are removed.
  const std::vector<Record> list = {
      {"First", "", server_->Url("/files/clip"), "10", {}, "-", "flv"},
      {"Same", "", server_->Url("/files/clip"), "10", {}, "-", "flv"},
      {"Last", "", server_->Url("/files/clip.mp4"), "1234", {}, "-", "mp4"},
  };
  // dfolder under [Options] chooses the folder when --into is absent. With identical rows removed,
  // row 2 is "Last".
  Write("FINI.ini", "[Options]\ndfolder=" + (dir / "chosen") + "\n");
  auto r = Fetch(list, "2", {});
  EXPECT_EQ(r.out, "saved\t" + (dir / "chosen/Last.mp4") + "\t1234\n") << r.err;
  // With mm2b=0 the identical rows are kept, and row 2 is then "Same".
  Write("FINI.ini", "[Options]\ndfolder=" + (dir / "chosen") + "\n[mm]\nmm2b=0\n");
  r = Fetch(list, "2", {});
  EXPECT_EQ(r.out, "saved\t" + (dir / "chosen/Same.flv") + "\t10\n") << r.err;
}

// Each failure exits 3, prints one "failed" line with the reason, and leaves no file behind.
TEST_F(FetchTest, FailuresSaveNothing) {
  struct Case {
    const char* what;
    Record record;
    std::string out;
  } cases[] = {
      {"no length",
       {"NoLength", "", server_->Url("/nolength/a.bin"), "", {}, "-", "bin"},
       "failed\tno length\n"},
      {"404",
       {"Gone", "", server_->Url("/files/none.flv"), "10", {}, "-", "flv"},
       "failed\tHTTP 404 Not Found\n"},
      {"another size than probed",
       {"Short", "", server_->Url("/files/clip"), "11", {}, "-", "flv"},
       "failed\tlength 10 where 11 was expected\n"},
  };
  for (const Case& c : cases) {
    auto r = Fetch({c.record}, "1");
    EXPECT_EQ(r.rc, 3) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
  // Not even the ".part" files stay.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
  // With the size known the file needs no length from the answer.
  auto r = Fetch({{"Known", "", server_->Url("/nolength/a.bin"), "5000", {}, "-", "bin"}}, "1");
  EXPECT_EQ(r.rc, 3);
  EXPECT_EQ(r.out, "failed\tno length\n");
}

TEST_F(FetchTest, BadEntriesAreUsageErrors) {
  const std::vector<Record> list = {
      {"Plain", "", server_->Url("/files/clip"), "10", {}, "-", "flv"},
      {"Page", "", server_->Url("/files/clip.mp4"), "1234", {}, server_->Url("/old"), "mp4"},
  };
  // Zero, past the end, negative, not a number and beyond 64 bits: each exits 2 and prints nothing
  // to stdout.
  for (const char* row : {"0", "3", "-1", "x", "99999999999999999999"}) {
    auto r = Fetch(list, row);
    EXPECT_EQ(r.rc, 2) << row;
    EXPECT_EQ(r.out, "") << row;
  }
  auto page = Fetch(list, "2");
  EXPECT_EQ(page.rc, 2);
  EXPECT_NE(page.err.find("page"), std::string::npos) << page.err;
  // A missing links file, a line with too few fields, and no --links at all are all usage errors.
  EXPECT_EQ(Cli("fetch", {"--links", "missing.txt", "--row", "1", "--into", "out"}).rc, 2);
  Write("links.txt", "only\tthree\tfields\n");
  EXPECT_EQ(Cli("fetch", {"--links", "links.txt", "--row", "1", "--into", "out"}).rc, 2);
  EXPECT_EQ(Cli("fetch", {"--row", "1"}).rc, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

}  // namespace
}  // namespace korvane
