/*
 * Tests how downloads are named: a shown list row becomes a title, an address and a file name, and
 * the download folder comes from the user's XDG settings. A free path is reserved by creating its
 * ".part" file, and completing moves that content onto the reserved name. The reservation tests
 * depend on their order, because each Reserve call leaves a ".part" behind and later calls in the
 * same folder must pick the next number. Failures come back as results carrying an error text,
 * which the Reserve helper turns into readable strings.
 */
#include "korvane/transfer/download_naming.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/file_names.h"
#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

// Builds n copies of s. Some cases measure bytes with it: Repeat("я", 125) is 250 bytes, because
// the test's comments treat each "я" as a two-byte letter.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Sets only these four members and leaves the rest of ShownRow at its defaults; the address test
// shows that the default AltAddress yields the shown address.
ShownRow Row(std::string title, std::string info, std::string address, std::string kind) {
  ShownRow r;
  r.Title = std::move(title);
  r.Info = std::move(info);
  r.Address = std::move(address);
  r.Kind = std::move(kind);
  return r;
}

// The cases pin these rules: info is trimmed and joined to the title with " - " only for kind mp3;
// the kind gives the extension, not the address's ".MP3"; kind "-" takes the extension of the
// address path, ignoring query and fragment; a kind such as "../x" adds nothing; an empty title
// becomes "Unknown", and a title emptied by cleaning becomes "Untitled"; slashes are dropped but
// points are kept.
TEST(DownloadNaming, RowToFileName) {
  struct Case {
    const char* what;
    ShownRow row;
    std::string name;
  } cases[] = {
      {"mp3 with info", Row("Song", " Artist ", "http://a.test/s.MP3", "mp3"), "Song - Artist.mp3"},
      {"info only for mp3", Row("Clip", "Artist", "http://a.test/c.flv", "flv"), "Clip.flv"},
      {"300 characters cut to 200", Row(Repeat("x", 300), "", "http://a.test/c", "flv"),
       Repeat("x", 200) + ".flv"},
      {"empty title as the pane shows it", Row("", "", "http://a.test/c", "flv"), "Unknown.flv"},
      {"nothing left after cleaning", Row("???", "", "http://a.test/c", "flv"), "Untitled.flv"},
      {"kind - takes the path's extension", Row("Clip", "", "http://a.test/v/clip.mp4?x=1.exe#y.z", "-"),
       "Clip.mp4"},
      {"a kind that is no extension", Row("Clip", "", "http://a.test/v", "../x"), "Clip"},
      {"a dot in a folder is no extension", Row("Clip", "", "http://a.test/v.d/clip", ""), "Clip"},
      {"host only", Row("Clip", "", "http://a.test", "-"), "Clip"},
      {"slashes in the title", Row("../../etc/passwd", "", "http://a.test/c", "txt"), "....etcpasswd.txt"},
      {"dots only", Row("..", "", "http://a.test/c", ""), "Untitled"},
      // 251 bytes of title: the cut for ".part" falls inside a two-byte letter, which goes whole.
      {"cut at a character", Row("a" + Repeat("я", 125), "", "http://a.test/c", "mp4"),
       "a" + Repeat("я", 122) + ".mp4"},
  };
  for (const Case& c : cases) {
    // Runs the same chain a hand-off uses: the title and address come from the row, then the name
    // is built from them and the row's kind.
    const std::string name = DownloadFileName(DownloadTitle(c.row), c.row.Kind, DownloadAddress(c.row));
    // In the last case the kept name is 1 + 122·2 + 4 = 249 bytes, or 254 with ".part".
    EXPECT_EQ(name, c.name) << c.what;
    // Every name must leave room for the ".part" suffix a reservation adds, so the partial file's
    // name also fits kMaxFileNameBytes.
    EXPECT_LE(name.size() + PartialFileSuffix.size(), kMaxFileNameBytes) << c.what;
  }
}

// AltAddress "-" counts as absent. Any other value is the probed address and wins over the shown
// one.
TEST(DownloadNaming, AddressIsTheProbedOne) {
  ShownRow r = Row("Clip", "", "http://a.test/shown.flv", "flv");
  EXPECT_EQ(DownloadAddress(r), "http://a.test/shown.flv");
  r.AltAddress = "-";
  EXPECT_EQ(DownloadAddress(r), "http://a.test/shown.flv");
  r.AltAddress = "http://cdn.test/real.flv";
  EXPECT_EQ(DownloadAddress(r), "http://cdn.test/real.flv");
}

// A non-empty first argument overrides everything. The third argument names the config folder, and
// when it is empty home/.config is read. Without a usable XDG_DOWNLOAD_DIR the answer is
// home/Downloads.
TEST(DownloadNaming, Folder) {
  TestFolder t;
  const std::string home = t / "home";
  EXPECT_EQ(DownloadFolder("", home, ""), home + "/Downloads");

  // $HOME in the value expands to the home passed in; comment lines and other keys are skipped.
  ASSERT_TRUE(WriteFileAtomic(home + "/.config/user-dirs.dirs",
                              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                              "XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n"));
  EXPECT_EQ(DownloadFolder("", home, ""), home + "/Загрузки");
  // A CR LF line end must not leave the CR in the path.
  ASSERT_TRUE(WriteFileAtomic(t / "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/dl\"\r\n"));
  EXPECT_EQ(DownloadFolder("", home, t / "cfg"), "/srv/dl");
  // A relative value is not used, so the default applies.
  ASSERT_TRUE(WriteFileAtomic(t / "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"relative\"\n"));
  EXPECT_EQ(DownloadFolder("", home, t / "cfg"), home + "/Downloads");

  EXPECT_EQ(DownloadFolder("/mnt/media", home, ""), "/mnt/media");
}

// The reserved path, or "refused: " and the reason.
std::string Reserve(const std::string& folder, const std::string& name, const std::set<std::string>& held = {}) {
  // The optional set holds paths already promised to running downloads; these count as taken even
  // though no file exists for them.
  auto reserved = ReserveDownloadTarget(folder, name, held);
  return reserved ? *reserved : "refused: " + reserved.error();
}

TEST(DownloadNaming, ReserveNeverTakesAnExistingOrHeldName) {
  TestFolder t;
  const std::string folder = t / "dl";  // missing: created
  // The reservation creates the missing folder and the ".part" file, which keeps the name taken
  // until completion.
  EXPECT_EQ(Reserve(folder, "clip.flv"), folder + "/clip.flv");
  EXPECT_TRUE(std::filesystem::exists(folder + "/clip.flv.part"));
  // The first reservation's ".part" holds the name; then a finished file, a running download,
  // a dangling link.
  EXPECT_EQ(Reserve(folder, "clip.flv"), folder + "/clip (2).flv");
  // Taken names are (3), a finished file, (4), held only in the set, and (5), a link to nothing,
  // which still counts although exists() follows it and says false. So (6) is the first free name.
  ASSERT_TRUE(WriteFileAtomic(folder + "/clip (3).flv", "x"));
  ASSERT_EQ(symlink("/nonexistent", (folder + "/clip (5).flv").c_str()), 0);
  // A trailing slash on the folder gives the same paths, without a doubled separator.
  EXPECT_EQ(Reserve(folder + "/", "clip.flv", {folder + "/clip (4).flv"}),
            folder + "/clip (6).flv");
  // The finished file's content is unchanged, so reserving around it wrote nothing into it.
  EXPECT_EQ(ReadWholeFile(folder + "/clip (3).flv"), "x");

  // Without an extension the number goes at the end. A leading point belongs to the stem, so
  // ".hidden" has no extension to keep.
  EXPECT_EQ(Reserve(folder, "noext"), folder + "/noext");
  EXPECT_EQ(Reserve(folder, "noext"), folder + "/noext (2)");
  EXPECT_EQ(Reserve(folder, ".hidden"), folder + "/.hidden");
  EXPECT_EQ(Reserve(folder, ".hidden"), folder + "/.hidden (2)");

  // The number still fits: the stem gives way.
  const std::string longName = Repeat("я", 123) + ".mp4";  // 250 bytes
  // Adding " (2)" to the 250-byte name would not fit, so two letters (4 bytes) go: 121·2 + 8 = 250
  // bytes again.
  const std::string second = Reserve(folder, longName, {folder + "/" + longName});
  EXPECT_EQ(second, folder + "/" + Repeat("я", 121) + " (2).mp4");

  // Empty names, names of only points, and names holding a slash are refused with the same reason.
  for (const char* bad : {"", ".", "..", "../x", "a/b"})
    EXPECT_EQ(Reserve(folder, bad), "refused: bad file name") << bad;
}

// Completion moves the ".part" content onto the reserved name and removes the ".part". When a file
// already holds that name, completion fails with "name taken" and leaves the file as it was.
TEST(DownloadNaming, CompletingNeverReplacesAFile) {
  TestFolder t;
  const std::string path = Reserve(t.Path(), "clip.flv");
  ASSERT_TRUE(WriteFileAtomic(path + ".part", "body"));
  EXPECT_TRUE(CompleteDownloadTarget(path));
  EXPECT_EQ(ReadWholeFile(path), "body");
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  ASSERT_TRUE(WriteFileAtomic(path + ".part", "other"));
  const auto taken = CompleteDownloadTarget(path);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "name taken");
  EXPECT_EQ(ReadWholeFile(path), "body");
}

TEST(DownloadNaming, ReserveSaysWhyItFailed) {
  // Root ignores permission bits, so the refusal would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TestFolder t;
  ASSERT_TRUE(std::filesystem::create_directory(t / "ro"));
  // The owner gets read and search rights only, so creating the ".part" inside fails, and the
  // reason must say so.
  std::filesystem::permissions(t / "ro",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(Reserve(t / "ro", "clip.flv"), "refused: no permission");
  std::filesystem::permissions(t / "ro", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace korvane
