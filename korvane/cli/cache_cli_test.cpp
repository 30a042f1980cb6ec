// korvane-cli's type and cache commands, run from a temporary copy of the program folder over
// cache entries that real browsers wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tests/support/undeletable_file.h"

namespace {

namespace fs = std::filesystem;

// The fixture caches live in the source tree and are read in place; tests that change timestamps,
// permissions or contents copy them under dir_ first.
const fs::path kFixtures = fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/caches";

// Reads the file as raw bytes so binary bodies compare exactly; a file that cannot be opened reads
// as an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Exit code and captured standard output and error of one program run; RunCli always overwrites
// the -1.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Each test gets its own folder with a copy of the program and sgn.txt, so settings files a test
// drops next to the program (FINI.ini) reach only that test.
class Cli : public ::testing::Test {
 protected:
  korvane::TestFolder folder_;  // one per test: ctest runs tests side by side
  // Members initialise in declaration order, so folder_ must stay declared above dir_, which is
  // derived from its path.
  fs::path dir_ = fs::path(folder_.Path()).parent_path();
  void SetUp() override {
    fs::create_directories(dir_ / "prog");
    fs::create_directories(dir_ / "out");
    const fs::path program = KORVANE_PROGRAM_DIR;
    // copy_file fails if the target exists; this relies on every test starting from a fresh
    // folder.
    fs::copy_file(program / "korvane-cli", dir_ / "prog/korvane-cli");
    fs::copy_file(program / "sgn.txt", dir_ / "prog/sgn.txt");
  }

  Outcome RunCli(const std::vector<std::string>& args, const korvane::testing::RunLimits& limits = {}) {
    // The copy in dir_/prog is run, not the build output, so state the program keeps in its own
    // folder stays inside the test folder; limits such as maxFileBytes apply to that run only.
    korvane::testing::RunResult r = korvane::testing::RunProgram(dir_ / "prog", "korvane-cli", args, limits);
    return {r.rc, r.out, r.err};
  }
  // Splits output into lines and each line at every tab, keeping empty fields: "\tpath" gives {"",
  // "path"} and a line without a tab gives one field. The final newline adds no empty row, and
  // empty output gives no rows.
  std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::size_t start = 0;
      // start moves past each tab, so the last field, after the final tab, is added on its own
      // below.
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
      f.push_back(line.substr(start));
      rows.push_back(f);
    }
    return rows;
  }
};

// type prints "kind<TAB>path" per file in argument order; a file it cannot name still gets a line
// with an empty kind, as header_only shows.
TEST_F(Cli, TypeNamesEachFile) {
  const std::string flv = (kFixtures / "origin/clip.flv").string();
  const std::string entry = (kFixtures / "chromium/587fdc9c19e3df73_s").string();
  const std::string header_only = (kFixtures / "chromium/587fdc9c19e3df73_0").string();
  Outcome r = RunCli({"type", flv, entry, header_only});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "flv\t" + flv + "\nmp3\t" + entry + "\n\t" + header_only + "\n");
  // A missing path gives exit 2 and a message naming it, while lines already printed for earlier
  // files stay on standard output.
  r = RunCli({"type", flv, (dir_ / "missing").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "flv\t" + flv + "\n");
  EXPECT_NE(r.err.find("missing"), std::string::npos);
}

TEST_F(Cli, ListShowsBodiesNewestFirst) {
  fs::copy(kFixtures / "chromium", dir_ / "cache");
  // Give the entries distinct times so the order is known.
  int age = 0;
  std::vector<std::string> names;
  for (const char* n : {"587fdc9c19e3df73_s", "183b924dcd64ca0b_0", "a4835328068541ee_0"}) {
    // ++age makes the entries 1, 2 and 3 hours old in the order of names, so newest-first output
    // must follow names exactly.
    fs::last_write_time(dir_ / "cache" / n, fs::file_time_type::clock::now() - std::chrono::hours(++age));
    names.push_back(n);
  }
  // The kinds list is semicolon-separated and may end with a separator.
  Outcome r = RunCli({"cache", "list", "--folder", (dir_ / "cache").string(), "--kinds", "mp3;flv;"});
  EXPECT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  const struct {
    std::string type, text, bytes;
  } want[] = {{"mp3", "5 Кб", "6014"}, {"mp3", "2 Кб", "2514"}, {"flv", "2 Кб", "3013"}};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_EQ(rows[i][0], names[i]);
    EXPECT_EQ(rows[i][1].size(), 19u);  // YYYY-MM-DD HH:MM:SS
    EXPECT_EQ(rows[i][2], want[i].type);
    EXPECT_EQ(rows[i][3], want[i].text);
    EXPECT_EQ(rows[i][4], want[i].bytes);
    EXPECT_EQ(rows[i][5], (dir_ / "cache" / names[i]).string());
  }
  // Size and age filters.
  r = RunCli({"cache", "list", "--folder", (dir_ / "cache").string(), "--kinds", "mp3;flv;", "--size-mode",
              "-1", "--size-limit", "3013", "--age-mode", "1", "--age-seconds", "9000"});
  rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][0], "183b924dcd64ca0b_0");
}

TEST_F(Cli, FindAndSaveTheServedFile) {
  const std::string cache = (kFixtures / "chromium").string();
  // Each size found prints "size<TAB>path" once, even when asked twice; sizes with no entry are
  // skipped silently.
  Outcome r = RunCli({"cache", "find", "--folder", cache, "6014", "999999", "6014"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "6014\t" + (kFixtures / "chromium/587fdc9c19e3df73_s").string() + "\n");
  // Exit 1 when none of the sizes is found.
  EXPECT_EQ(RunCli({"cache", "find", "--folder", cache, "999999"}).code, 1);

  const fs::path target = dir_ / "out/saved.mp3";
  r = RunCli({"cache", "save", "--folder", (kFixtures / "chromium").string(), "--size", "6014", "--to",
              target.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  // The saved file must equal the origin body, not the raw cache entry, so save extracts the
  // served content; the Firefox cache is checked the same way below.
  EXPECT_TRUE(Slurp(target) == Slurp(kFixtures / "origin/parts.mp3"));
  r = RunCli({"cache", "save", "--folder", (kFixtures / "firefox").string(), "--size", "3013", "--to",
              target.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Slurp(target) == Slurp(kFixtures / "origin/clip.flv"));

  r = RunCli({"cache", "save", "--folder", cache, "--size", "999999", "--to", target.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.err.empty());
}

TEST_F(Cli, FailedSaveRemovesThePartialTarget) {
  const fs::path target = dir_ / "out/partial.mp3";
  // A file size limit of 2 KiB makes the write of the 6014-byte body fail half way.
  Outcome r = RunCli({"cache", "save", "--folder", (kFixtures / "chromium").string(), "--size", "6014",
                      "--to", target.string()},
                     {.maxFileBytes = 2048});
  EXPECT_EQ(r.code, 3);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_NE(r.err.find("removed"), std::string::npos) << r.err;

  // A target folder that does not exist also fails with exit 3, before anything is written.
  r = RunCli({"cache", "save", "--folder", (kFixtures / "chromium").string(), "--size", "6014", "--to",
              (dir_ / "no/such/dir/x").string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

TEST_F(Cli, BadArgumentsExitTwo) {
  const std::string f = kFixtures.string();
  // Every case must fail as bad usage: exit 2, a message on standard error and nothing on standard
  // output, so scripts never read partial results.
  const std::vector<std::vector<std::string>> cases = {
      {"type"},
      {"cache"},
      {"cache", "list"},
      {"cache", "list", "--browser", "4"},
      {"cache", "list", "--browser", "x"},
      {"cache", "list", "--folder", f, "--browser", "1"},
      {"cache", "list", "--folder", (dir_ / "nowhere").string()},
      {"cache", "list", "--folder", f, "--size-mode", "2", "--size-limit", "1"},
      {"cache", "list", "--folder", f, "--size-mode", "1"},
      {"cache", "list", "--folder", f, "--age-mode", "-1"},
      {"cache", "list", "--folder", f, "--bogus"},
      {"cache", "find", "--folder", f},
      {"cache", "find", "--folder", f, "12k"},
      {"cache", "save", "--folder", f, "--size", "5"},
      {"cache", "save", "--folder", f, "--to", "x"},
      {"cache", "save", "--folder", f, "--size", "-5", "--to", "x"},
  };
  for (const auto& args : cases) {
    Outcome r = RunCli(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.code, 2) << joined;
    EXPECT_FALSE(r.err.empty()) << joined;
    EXPECT_TRUE(r.out.empty()) << joined;
  }
}

// A links file as "page" prints it: title, info, address, duration, size, page, alt, kind.
struct LinkRow {
  // Only these four fields vary: the address is built from the title, the duration is always 1:00,
  // the page is fixed and the alt field is empty.
  std::string title, info, size, kind;
};
// Overwrites the file on every call with one eight-field, tab-separated line per row, and returns
// the path for --links.
std::string LinksFile(const fs::path& path, const std::vector<LinkRow>& rows) {
  std::ofstream out(path, std::ios::binary);
  for (const LinkRow& r : rows)
    out << r.title << '\t' << r.info << "\thttp://h/" << r.title << "\t1:00\t" << r.size << "\thttp://h/\t\t"
        << r.kind << '\n';
  return path.string();
}

// Runs "cache grab" over the Chromium fixture with the state folder set to the program copy, so a
// FINI.ini written there changes how link rows are read.
class Grab : public Cli {
 protected:
  const std::string cache_ = (kFixtures / "chromium").string();
  const std::string flvEntry_ = (kFixtures / "chromium/a4835328068541ee_0").string();
  const std::string mp3Entry_ = (kFixtures / "chromium/587fdc9c19e3df73_s").string();
  // Out("") ends in a slash, which is how the tests name the output folder for --into.
  std::string Out(const std::string& name) { return (dir_ / "out" / name).string(); }
  Outcome Run(const std::vector<LinkRow>& rows, std::vector<std::string> more) {
    std::vector<std::string> args = {"cache",       "grab",
                                     "--folder",    cache_,
                                     "--links",     LinksFile(dir_ / "links.txt", rows),
                                     "--state-dir", (dir_ / "prog").string()};
    args.insert(args.end(), more.begin(), more.end());
    return RunCli(args);
  }
};

TEST_F(Grab, OneFileTakesTheChosenNameAndTheLinksKind) {
  // --to takes the name and the link's kind supplies the extension: "clip" becomes "clip.flv".
  // Output is "entry<TAB>target<TAB>size".
  Outcome r = Run({{"Clip", "", "3013", "flv"}}, {"--to", Out("clip")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, flvEntry_ + "\t" + Out("clip.flv") + "\t3013\n");
  EXPECT_TRUE(Slurp(Out("clip.flv")) == Slurp(kFixtures / "origin/clip.flv"));
  // A name that already ends in the kind, in any letter case, keeps it and gets no second
  // extension.
  r = Run({{"Clip", "", "3013", "flv"}}, {"--to", Out("clip.FLV")});
  EXPECT_EQ(r.out, flvEntry_ + "\t" + Out("clip.FLV") + "\t3013\n");

  // Two links of one size, alone: the file is found once and named after the first.
  r = Run({{"First", "", "3013", "flv"}, {"Second", "", "3013", "mp4"}}, {"--to", Out("pick")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, flvEntry_ + "\t" + Out("pick.flv") + "\t3013\n");
  // One file found but only a folder given, and the reverse: bad usage.
  EXPECT_EQ(Run({{"Clip", "", "3013", "flv"}}, {"--into", Out("")}).code, 2);
  EXPECT_EQ(Run({{"A", "", "3013", "flv"}, {"B", "", "6014", "mp3"}}, {"--to", Out("x")}).code, 2);
}

// One copy is made per matching row, so the same cache entry is written twice, once with each
// row's kind.
TEST_F(Grab, SeveralFilesOneCopyPerRowNoneLost) {
  // Two rows of one size (and one title) with another find: a copy for each row.
  Outcome r =
      Run({{"Song", "", "6014", "mp3"}, {"Clip", "Artist", "3013", "flv"}, {"Clip", "Artist", "3013", "mp4"}},
          {"--into", Out("")});
  EXPECT_EQ(r.code, 0) << r.err;
  // A row with info is named "title - info"; without info, the title alone.
  EXPECT_EQ(r.out, mp3Entry_ + "\t" + Out("Song.mp3") + "\t6014\n" + flvEntry_ + "\t" +
                       Out("Clip - Artist.flv") + "\t3013\n" + flvEntry_ + "\t" + Out("Clip - Artist.mp4") +
                       "\t3013\n");
  // Same title and kind on two rows of different sizes: the second copy gets " (2)".
  r = Run({{"Same", "", "6014", "mp3"}, {"Same", "", "2514", "mp3"}}, {"--into", Out("")});
  EXPECT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_EQ(rows[0][1], Out("Same.mp3"));
  EXPECT_EQ(rows[1][1], Out("Same (2).mp3"));
  // Found in walk order: the 2514-byte entry is met first.
  EXPECT_EQ(fs::file_size(Out("Same.mp3")), 2514u);
  EXPECT_TRUE(Slurp(Out("Same (2).mp3")) == Slurp(kFixtures / "origin/parts.mp3"));
}

// A and B share size and kind; with the default setting only the later row, B, survives, and
// --focus numbers rows from 1 over what remains.
TEST_F(Grab, IdenticalRowsFollowTheSettingAndFocusCountsPaneRows) {
  const std::vector<LinkRow> links = {
      {"A", "", "3013", "flv"}, {"B", "", "3013", "flv"}, {"C", "", "6014", "mp3"}};
  // Removed by default: the pane shows B and C, so row 1 is B.
  Outcome r = Run(links, {"--focus", "1", "--to", Out("one")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, flvEntry_ + "\t" + Out("one.flv") + "\t3013\n");
  r = Run(links, {"--into", Out("")});
  EXPECT_EQ(Rows(r.out).size(), 2u) << r.out;
  EXPECT_TRUE(fs::exists(Out("B.flv")));
  EXPECT_FALSE(fs::exists(Out("A.flv")));
  // After removal only two rows remain, so focus 3 is out of range and exits 2.
  EXPECT_EQ(Run(links, {"--focus", "3", "--to", Out("x")}).code, 2);

  // Written into the state folder Grab passes, this setting keeps rows A and B, so three files
  // come out and focus 3 reaches C.
  std::ofstream(dir_ / "prog/FINI.ini") << "[mm]\nmm2b=0\n";
  r = Run(links, {"--into", Out("")});
  EXPECT_EQ(Rows(r.out).size(), 3u) << r.out;
  EXPECT_TRUE(fs::exists(Out("A.flv")));
  r = Run(links, {"--focus", "3", "--to", Out("c")});
  EXPECT_EQ(r.out, mp3Entry_ + "\t" + Out("c.mp3") + "\t6014\n");
}

TEST_F(Grab, NothingWantedOrFoundAndBadUsage) {
  // Focus restricts the search to row 1, whose size is in no entry, so the run finds nothing (exit
  // 1) even though row 2 would match.
  EXPECT_EQ(Run({{"Unknown", "", "99000000000", "flv"}, {"B", "", "3013", "flv"}},
                {"--focus", "1", "--to", Out("x")})
                .code,
            1);
  EXPECT_EQ(Run({{"Zero", "", "0", "flv"}}, {"--to", Out("x")}).code, 1);
  EXPECT_EQ(Run({{"Big", "", "123456789", "flv"}}, {"--to", Out("x")}).code, 1);
  // None of the runs that found nothing may leave a file behind.
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  const std::vector<std::vector<std::string>> bad = {
      {"--focus", "0", "--to", Out("x")}, {"--to", Out("x"), "--into", Out("")}, {}, {"--into", Out("none")}};
  for (const auto& more : bad) EXPECT_EQ(Run({{"A", "", "3013", "flv"}}, more).code, 2) << more.size();
  // A links line with only two fields cannot be read as a row and counts as bad usage.
  std::ofstream(dir_ / "bad-links.txt") << "only\ttwo\n";
  EXPECT_EQ(RunCli({"cache", "grab", "--folder", cache_, "--links", (dir_ / "bad-links.txt").string(), "--to",
                    Out("x")})
                .code,
            2);
}

// copy takes entry paths directly rather than searching a cache folder, and names targets the same
// way grab does.
TEST_F(Cli, CopyNamesAsVantrel) {
  const std::string flv = (kFixtures / "chromium/a4835328068541ee_0").string();
  const std::string out = (dir_ / "out").string();
  Outcome r = RunCli({"cache", "copy", "--to", out + "/clip", flv});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, flv + "\t" + out + "/clip.flv\t3013\n");
  EXPECT_TRUE(Slurp(out + "/clip.flv") == Slurp(kFixtures / "origin/clip.flv"));

  // Several entries of one name from different folders: none is lost.
  fs::create_directories(dir_ / "c1");
  fs::create_directories(dir_ / "c2");
  fs::copy_file(kFixtures / "chromium/587fdc9c19e3df73_s", dir_ / "c1/entry");
  fs::copy_file(kFixtures / "chromium/183b924dcd64ca0b_0", dir_ / "c2/entry");
  // A file already named "entry (2).mp3" does not push the second copy to " (3)": the suffix
  // follows clashes among this run's own copies.
  std::ofstream(out + "/entry (2).mp3") << "older";
  r = RunCli({"cache", "copy", "--into", out, (dir_ / "c1/entry").string(), (dir_ / "c2/entry").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (dir_ / "c1/entry").string() + "\t" + out + "/entry.mp3\t6014\n" +
                       (dir_ / "c2/entry").string() + "\t" + out + "/entry (2).mp3\t2514\n");

  // A missing path copies nothing; a target that is the source fails with a message.
  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out");
  // All paths are checked before copying starts: one missing path gives exit 2 with the output
  // folder still empty.
  r = RunCli({"cache", "copy", "--into", out, flv, (dir_ / "missing").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  // --to names one file, so two sources are bad usage, as is giving neither --to nor --into.
  EXPECT_EQ(RunCli({"cache", "copy", "--to", out + "/a", flv, flv}).code, 2);
  EXPECT_EQ(RunCli({"cache", "copy", flv}).code, 2);
  const std::string plain = (dir_ / "c1/entry.mp3").string();
  fs::copy_file(kFixtures / "origin/song.mp3", plain);
  // Copying a file onto itself fails with exit 3, and the source keeps its bytes.
  r = RunCli({"cache", "copy", "--to", plain, plain});
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("source file itself"), std::string::npos) << r.err;
  EXPECT_TRUE(Slurp(plain) == Slurp(kFixtures / "origin/song.mp3"));
}

TEST_F(Cli, ListWithVantrelsSettings) {
  const std::string cache = (kFixtures / "chromium").string();
  const fs::path stt = dir_ / "stt.ini";
  // mp3 only, at least 3 KiB; the age box is not a number, so it reads as 60 minutes, and the
  // age mode is "any".
  const std::string text = "[Filter]\nfilter=0\nsidx=0\nsize=3\ndidx=2\ndate=soon\n";
  std::ofstream(stt) << text;
  // Of the entries, only the 6014-byte one is an mp3 of at least 3072 bytes: 2514 is too small and
  // the 3013-byte entry is flv.
  Outcome r = RunCli({"cache", "list", "--folder", cache, "--stt", stt.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  auto rows = Rows(r.out);
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0][4], "6014");
  EXPECT_EQ(Slurp(stt), text);  // only read
  // "не более 1 Мб" with a tiny box: the megabyte counts, so every media entry is listed.
  std::ofstream(stt) << "[Filter]\nsidx=3\nsize=1\n";
  r = RunCli({"cache", "list", "--folder", cache, "--stt", stt.string()});
  EXPECT_EQ(Rows(r.out).size(), 4u) << r.out;
  std::ofstream(stt) << "[Filter]\nsidx=1\nsize=1\n";  // at most 1 KiB: none
  r = RunCli({"cache", "list", "--folder", cache, "--stt", stt.string()});
  EXPECT_EQ(Rows(r.out).size(), 0u) << r.out;
  // No file: the defaults (audio and video, any size, any time).
  r = RunCli({"cache", "list", "--folder", cache, "--stt", (dir_ / "none.ini").string()});
  EXPECT_EQ(Rows(r.out).size(), 4u) << r.out;
  // --stt and --kinds both set the kinds, so giving both is bad usage.
  EXPECT_EQ(RunCli({"cache", "list", "--folder", cache, "--stt", stt.string(), "--kinds", "*"}).code, 2);
}

TEST_F(Cli, ClearRemovesFilesAndLinks) {
  fs::create_directories(dir_ / "cache/sub");
  fs::copy(kFixtures / "chromium", dir_ / "cache/sub");
  const fs::path outside = dir_ / "out/keep.bin";
  std::ofstream(outside) << "x";
  // The symlink points outside the cache; clearing must remove the link itself and leave the
  // folder it points to alone.
  fs::create_directory_symlink(dir_ / "out", dir_ / "cache/link");
  Outcome r = RunCli({"cache", "clear", "--folder", (dir_ / "cache").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Files inside subfolders are removed but the subfolder stays; a full clear prints nothing.
  EXPECT_TRUE(fs::is_empty(dir_ / "cache/sub"));
  EXPECT_FALSE(fs::exists(dir_ / "cache/link"));
  EXPECT_TRUE(fs::exists(outside));

  // A missing folder gives exit 1; a relative or empty folder is refused with exit 2 before
  // anything is removed.
  EXPECT_EQ(RunCli({"cache", "clear", "--folder", (dir_ / "nowhere").string()}).code, 1);
  EXPECT_EQ(RunCli({"cache", "clear", "--folder", "cache"}).code, 2);
  EXPECT_EQ(RunCli({"cache", "clear", "--folder", ""}).code, 2);
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(Cli, ClearPrintsWhatStayed) {
  // The test needs a folder whose entries cannot be removed, which write protection does not give
  // root.
  if (::geteuid() == 0) GTEST_SKIP() << "root deletes from read-only folders";
  fs::create_directories(dir_ / "cache/sub");
  fs::copy(kFixtures / "chromium", dir_ / "cache/sub");
  // Without write permission on sub its entries cannot be unlinked. The permission is restored
  // right after the run so the test folder can be deleted.
  fs::permissions(dir_ / "cache/sub", fs::perms::owner_write, fs::perm_options::remove);
  Outcome r = RunCli({"cache", "clear", "--folder", (dir_ / "cache").string()});
  fs::permissions(dir_ / "cache/sub", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.code, 0);
  // Every path that stayed is printed as "kept<TAB>path", one line each.
  EXPECT_EQ(Rows(r.out).size(), 7u) << r.out;
  EXPECT_EQ(r.out.substr(0, 5), "kept\t");
}

// The same for root, where only an immutable file stays.
TEST_F(Cli, ClearNamesTheFileItCouldNotRemove) {
  fs::create_directories(dir_ / "cache/stuck");
  fs::copy(kFixtures / "chromium", dir_ / "cache/gone");
  std::ofstream(dir_ / "cache/stuck/entry") << "x";
  // Holds() is false where the file cannot be made undeletable; the test then skips with the
  // reason.
  const korvane::UndeletableFile stuck(dir_ / "cache/stuck/entry");
  if (!stuck.Holds()) GTEST_SKIP() << stuck.Reason();
  Outcome r = RunCli({"cache", "clear", "--folder", (dir_ / "cache").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  // Only the held file is reported, while the other folder is emptied, so one stuck file does not
  // stop the rest of the clear.
  EXPECT_EQ(r.out, "kept\t" + (dir_ / "cache/stuck/entry").string() + "\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "cache/gone"));
}

}  // namespace
