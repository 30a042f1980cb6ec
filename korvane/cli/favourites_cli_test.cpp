// korvane-cli favourites, slist, choose and settings, run as a user runs them: a copy of the
// program in a fresh folder, the user's config and data folders inside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/user_store.h"
#include "korvane/cli/cli_test_folder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using Result = testing::RunResult;

// Runs the shell commands as child processes in a fresh folder, with the user's folders redirected
// into it.
class ShellCommands : public CliFolderTest {
 protected:
  void SetUp() override {
    CliFolderTest::SetUp();
    // The commands find the user's folders here; the child inherits them.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  }
  // Unsets both variables so later tests do not inherit this test's folders.
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }
  // The default favourites folder, used when neither list nor add is given --folder.
  std::string Favourites() { return dir / "data/Halvenor/Korvane/Favorites/"; }
  // Each command stores the version in the user store; the tests expect 70003 after every command.
  std::string StoredVersion() {
    return ReadRegistryValue(UserStore(dir / "config/Halvenor/Korvane/user.ini"), "ver");
  }
  // Writes a .url shortcut with CRLF lines and sets its change time age seconds before the
  // fixture's now.
  void Shortcut(const std::string& path, const std::string& address, int age) {
    ASSERT_TRUE(WriteFileAtomic(path, "[InternetShortcut]\r\nURL=" + address + "\r\n"));
    fs::last_write_time(path, now - std::chrono::seconds(age));
  }
  std::string Setting(const char* section, const char* key) {
    return IniFile(dir / "FINI.ini").ReadString(section, key, "<none>");
  }
  // Taken once, so every shortcut's age counts from the same instant.
  const fs::file_time_type now = fs::file_time_type::clock::now();
};

TEST_F(ShellCommands, FavouritesListsTheBuiltEntriesDepthFirst) {
  const std::string top = dir / "fav/";
  fs::create_directories(top + "Музыка/пусто");
  fs::create_directories(top + "empty");
  Shortcut(top + "Музыка/Песня.url", "http://example.org/song", 0);
  Shortcut(top + "Новости.url", "http://example.org/news", 1);
  Shortcut(top + "Моя страница.url", "http://vkontakte.ru/id1", 100);
  Shortcut(top + "readme.txt", "http://vkontakte.ru/", 0);

  // Columns: depth, kind, a number, caption and address. Folders come before entries at each
  // level, each empty folder gets one "Пусто" row one level deeper, and readme.txt is listed as an
  // entry without an address.
  Result r = Cli("favourites", {"--folder", top});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\tfolder\t3\tempty\t\n"
            "1\tempty\t\tПусто\t\n"
            "0\tfolder\t3\tМузыка\t\n"
            "1\tfolder\t3\tпусто\t\n"
            "2\tempty\t\tПусто\t\n"
            "1\tentry\t4\tПесня\thttp://example.org/song\n"
            "0\tentry\t0\tМоя страница\thttp://vkontakte.ru/id1\n"
            "0\tentry\t4\treadme\t\n"
            "0\tentry\t4\tНовости\thttp://example.org/news\n");
  EXPECT_EQ(StoredVersion(), "70003");

  // Captions fitted to N characters.
  const struct {
    const char* width;
    const char* caption;
  } widths[] = {{"8", "Новости"}, {"7", "Ново..."}, {"4", "Н..."}, {"1", ""}};
  for (const auto& w : widths) {
    r = Cli("favourites", {"--folder", top, "--width", w.width});
    EXPECT_NE(r.out.find("0\tentry\t4\t" + std::string(w.caption) + "\thttp://example.org/news\n"),
              std::string::npos)
        << w.width << "\n"
        << r.out;
  }
}

TEST_F(ShellCommands, FavouritesWithoutEntriesExitsOne) {
  fs::create_directories(dir / "none");
  // Both a fresh empty folder and the default favourites folder, which does not exist yet, give
  // exit 1 and no output.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--folder", dir / "none"}, {}}) {
    const Result r = Cli("favourites", args);
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A non-numeric or negative width, a stray word, an add option without add, and a missing state
  // folder are usage errors.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--width", "x"}, {"--width", "-1"}, {"list"}, {"--title", "t"}, {"--state-dir", dir / "missing"}})
    EXPECT_EQ(Cli("favourites", args).rc, 2) << args[0];
}

TEST_F(ShellCommands, FavouritesAddWritesOneShortcutAndAsksBeforeReplacing) {
  Result r =
      Cli("favourites", {"add", "--title", "Видео: лучшее?", "--address", "http://vkontakte.ru/video1"});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The colon and question mark are dropped from the file name; the command prints the full path
  // of the shortcut.
  const std::string file = Favourites() + "Видео лучшее.url";
  EXPECT_EQ(r.out, file + "\n");
  EXPECT_EQ(Read("data/Halvenor/Korvane/Favorites/Видео лучшее.url"),
            "[InternetShortcut]\r\nURL=http://vkontakte.ru/video1\r\n");
  EXPECT_EQ(StoredVersion(), "70003");

  // The same name again: kept unless replacing; never a second entry.
  r = Cli("favourites", {"add", "--title", "Видео: лучшее?", "--address", "http://other/"});
  // An existing name gives exit 1 and prints that file's path.
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, file + "\n");
  EXPECT_EQ(
      Cli("favourites", {"add", "--title", "Видео: лучшее?", "--address", "http://other/", "--replace"}).rc,
      0);
  EXPECT_EQ(Read("data/Halvenor/Korvane/Favorites/Видео лучшее.url"),
            "[InternetShortcut]\r\nURL=http://other/\r\n");
  r = Cli("favourites", {});
  EXPECT_EQ(r.out, "0\tentry\t4\tВидео лучшее\thttp://other/\n");

  // The relative --folder is created under the favourites folder.
  r = Cli("favourites", {"add", "--title", "Song", "--address", "http://s/", "--folder", "music/rock"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, Favourites() + "music/rock/Song.url\n");

  // A long title is cut to 251 bytes at a character boundary.
  r = Cli("favourites",
          {"add", "--title", std::string(130, 'x') + std::string(130, 'z') + "ё", "--address", "a"});
  EXPECT_EQ(r.rc, 0) << r.err;
  // 130 + 130 bytes plus the two-byte ё make 262; cutting to 251 leaves 130 x and 121 z, and the ё
  // is dropped entirely rather than split.
  EXPECT_EQ(fs::path(r.out.substr(0, r.out.size() - 1)).filename().string(),
            std::string(130, 'x') + std::string(121, 'z') + ".url");

  // Rejected: "..", a title of forbidden characters only, an empty title, an absolute folder, a
  // folder that climbs out, one starting with "./", and a missing title or address; each exits 2
  // with a message.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"add", "--title", "..", "--address", "a"},
           {"add", "--title", "/\\:*?\"<>|\t", "--address", "a"},
           {"add", "--title", "", "--address", "a"},
           {"add", "--title", "t", "--address", "a", "--folder", "/tmp"},
           {"add", "--title", "t", "--address", "a", "--folder", "music/../.."},
           {"add", "--title", "t", "--address", "a", "--folder", "./music"},
           {"add", "--title", "t"},
           {"add", "--address", "a"},
       }) {
    r = Cli("favourites", args);
    EXPECT_EQ(r.rc, 2) << args[2] << " " << args.size();
    EXPECT_NE(r.err, "");
  }
  // No rejected call left a shortcut behind.
  EXPECT_FALSE(fs::exists(dir / "data/Halvenor/Korvane/t.url"));
}

TEST_F(ShellCommands, SlistPrintsGroupsCaptionsAndAddresses) {
  Write("slist.ini",
        "; comment\r\n"
        "Google http://www.google.ru\r\n"
        "\r\n"
        "\r\n"
        "- http://-\r\n"
        "ВКонтакте http://vkontakte.ru/\r\n"
        "ya.ru\r\n"
        "Secure https://example.org/\r\n"
        "\r\nG4 http://4\r\n\r\nG5 http://5\r\n\r\nG6 http://6\r\n");
  Result r = Cli("slist", {});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "1\tGoogle\thttp://www.google.ru\n"
            "3\t-\t\n"
            "3\tВКонтакте\thttp://vkontakte.ru/\n"
            "3\tya.ru\thttp://ya.ru\n"
            "3\tSecure\thttps://example.org/\n"
            "4\tG4\thttp://4\n"
            "5\tG5\thttp://5\n"
            "-\tG6\thttp://6\n");
  EXPECT_EQ(StoredVersion(), "70003");
  // A missing file exits 1; a folder in place of the file, or two files, exit 2.
  EXPECT_EQ(Cli("slist", {"missing.ini"}).rc, 1);
  fs::create_directory(dir / "folder.ini");
  EXPECT_EQ(Cli("slist", {"folder.ini"}).rc, 2);
  EXPECT_EQ(Cli("slist", {"a", "b"}).rc, 2);

  // The list shipped beside the program fills all five submenus.
  fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / "slist.ini", dir / "shipped.ini");
  r = Cli("slist", {"shipped.ini"});
  EXPECT_EQ(r.rc, 0);
  for (const char* group : {"1\t", "\n2\t", "\n3\t", "\n4\t", "\n5\t"})
    EXPECT_NE(r.out.find(group), std::string::npos) << group;
  EXPECT_EQ(r.out.find("\n-\t"), std::string::npos);
}

TEST_F(ShellCommands, ChooseStoresTheServiceAndPrintsNavigationForms) {
  Result r = Cli("choose", {"4"});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The printed navigation forms differ from the find addresses stored under mm.
  EXPECT_EQ(r.out,
            "home\thttp://www.vkontakte.ru\n"
            "video\thttp://vkontakte.ru/gsearch.php?section=video\n"
            "audio\thttp://vkontakte.ru/gsearch.php?section=audio\n");
  EXPECT_EQ(Setting("vkmlFm", "ms"), "4");
  EXPECT_EQ(Setting("mm", "vkvd"), "http://vkontakte.ru/video/find.php");
  EXPECT_EQ(Setting("mm", "vkad"), "http://vkontakte.ru/audio/find.php");
  EXPECT_EQ(StoredVersion(), "70003");

  // With --state-dir, FINI.ini is written in that folder.
  r = Cli("choose", {"2", "--state-dir", dir / "config"});
  EXPECT_EQ(r.out,
            "home\thttp://my.mail.ru\nvideo\thttp://video.mail.ru/\naudio\thttp://my.mail.ru/my/audio-top\n");
  EXPECT_EQ(IniFile(dir / "config/FINI.ini").ReadString("mm", "vkvd", ""), "http://my.mail.ru/video");

  // Tags outside 0-6, an empty tag, a leading zero and a non-number are usage errors, and none of
  // them changes the stored tag.
  for (const char* bad : {"7", "-1", "", "04", "x"}) EXPECT_EQ(Cli("choose", {bad}).rc, 2) << bad;
  EXPECT_EQ(Cli("choose", {}).rc, 2);
  EXPECT_EQ(Setting("vkmlFm", "ms"), "4");
}

TEST_F(ShellCommands, SettingsTakesFieldsLongerThanFourCharacters) {
  // Unchanged fields rewrite the three keys with the same values.
  Result r = Cli("settings", {});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "home\thttp://vkontakte.ru\n"
            "video\thttp://vkontakte.ru/gsearch.php?section=video\n"
            "audio\thttp://vkontakte.ru/gsearch.php?section=audio\n");
  EXPECT_EQ(Setting("mm", "homepage"), "http://vkontakte.ru");
  EXPECT_EQ(Setting("mm", "vkvd"), "http://vkontakte.ru/video/find.php");

  // " abc " is not taken: home keeps its value, so its spaces do not count toward the length,
  // while the five-character "ya.ru" is taken; the my.mail.ru video address prints as the same
  // form choose 2 prints.
  r = Cli("settings", {"--home", " abc ", "--video", "http://my.mail.ru/video", "--audio", "ya.ru"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "home\thttp://vkontakte.ru\nvideo\thttp://video.mail.ru/\naudio\tya.ru\n");
  EXPECT_EQ(Setting("mm", "vkvd"), "http://my.mail.ru/video");
  EXPECT_EQ(Setting("mm", "vkad"), "ya.ru");
  EXPECT_EQ(StoredVersion(), "70003");
  // A positional argument or an unknown option is a usage error.
  EXPECT_EQ(Cli("settings", {"extra"}).rc, 2);
  EXPECT_EQ(Cli("settings", {"--colour", "x"}).rc, 2);
}

}  // namespace
}  // namespace korvane
