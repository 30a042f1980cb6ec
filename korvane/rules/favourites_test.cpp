/*
 * Tests for the favourites reader, shortcut address reading, the host check, file-name cleaning
 * and adding a favourite. Each test works on files made in a fresh TestFolder. The fixture writes
 * shortcut files with ShortcutFileText and back-dates them from one moment fixed at construction.
 * Tree flattens what ReadFavourites returns into one string per item, so a whole expected tree,
 * order included, is checked by one comparison.
 */
#include "korvane/rules/favourites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

namespace fs = std::filesystem;
using Kind = FavouriteItem::Kind;

// One line per item, depth first: "  " per level, kind, image, name, address.
void Flatten(const std::vector<FavouriteItem>& items, int depth, std::vector<std::string>& out) {
  // Children follow their parent directly, each level two spaces deeper. An item with an empty
  // address keeps a trailing blank after its name, as in "folder 3 A sub ".
  for (const auto& item : items) {
    // Any kind other than Folder or Entry prints as "empty", as the placeholder under an empty
    // folder does in the expectations below.
    const char* kind = item.kind == Kind::Folder ? "folder" : item.kind == Kind::Entry ? "entry" : "empty";
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + kind + " " +
                  std::to_string(item.image) + " " + item.name + " " + item.address);
    Flatten(item.children, depth + 1, out);
  }
}
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> out;
  Flatten(ReadFavourites(folder), 0, out);
  return out;
}

class Favourites : public ::testing::Test {
 protected:
  // A shortcut written `age` seconds before a fixed moment.
  void Shortcut(const std::string& name, const std::string& address, int age) {
    File(name, ShortcutFileText(address), age);
  }
  void File(const std::string& name, const std::string& content, int age) {
    ASSERT_TRUE(WriteFileAtomic(dir / name, content));
    // Ages are subtracted from the single kNow, not from the clock at each call. Two files of the
    // same age therefore get identical times, which the same-second case relies on.
    fs::last_write_time(dir / name, kNow - std::chrono::seconds(age));
  }
  TestFolder dir;
  const fs::file_time_type kNow = fs::file_time_type::clock::now();
};

// Folders come first, by name without regard to case, and each empty folder holds one placeholder.
// Next come the IsVkontakteAddress entries, newest first (ages 100, 300, 500). Then every other
// file follows, newest first (ages 1, 5, 10, 50, 50), with equal times falling back to path order.
// Folders show image 3, the first group image 0 and the rest image 4.
TEST_F(Favourites, FoldersThenVkontakteThenOthersNewestFirst) {
  fs::create_directories(dir / "b sub/inner");
  fs::create_directories(dir / "A sub");
  Shortcut("A sub/x.url", "http://example.org/", 0);
  Shortcut("news.url", "http://example.org/news", 10);
  Shortcut("old vk.url", "http://vkontakte.ru/id1", 500);      // older, still before the others
  Shortcut("new vk.URL", "http://www.vkontakte.ru/id2", 100);  // the extension in any case
  Shortcut("www vk.url", "www.vkontakte.ru/id3", 300);
  // Files that are not .url shortcuts are still listed, with the extension dropped and an empty
  // address.
  File("notes.txt", "URL=http://vkontakte.ru/\n", 5);  // not a shortcut: no address
  File("desktop.ini", "[.ShellClassInfo]\n", 1);
  // Same second: path order, without regard to case.
  Shortcut("b same.url", "http://b/", 50);
  Shortcut("A same.url", "http://a/", 50);

  EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{
                                  "folder 3 A sub ",
                                  "  entry 4 x http://example.org/",
                                  "folder 3 b sub ",
                                  "  folder 3 inner ",
                                  "    empty -1 Пусто ",
                                  "entry 0 new vk http://www.vkontakte.ru/id2",
                                  "entry 0 www vk www.vkontakte.ru/id3",
                                  "entry 0 old vk http://vkontakte.ru/id1",
                                  "entry 4 desktop ",
                                  "entry 4 notes ",
                                  "entry 4 news http://example.org/news",
                                  "entry 4 A same http://a/",
                                  "entry 4 b same http://b/",
                              }));
}

TEST_F(Favourites, EmptyOrMissingFolderHasNoEntries) {
  EXPECT_TRUE(ReadFavourites(dir.Path()).empty());
  EXPECT_TRUE(ReadFavourites(dir / "missing").empty());
}

// A directory symlink is listed as a folder holding only the placeholder, whether it points up the
// tree (loop) or at a sibling (twin). The self-link cannot be resolved and has no date, so it is
// expected after dated.url even though that file is 999999 seconds old.
TEST_F(Favourites, LinkedFoldersAreShownButNeverEntered) {
  fs::create_directories(dir / "sub");
  Shortcut("sub/a.url", "http://a/", 0);
  fs::create_directory_symlink(dir.Path(), dir / "sub/loop");  // back up the tree
  fs::create_directory_symlink(dir / "sub", dir / "twin");
  fs::create_symlink(dir / "self", dir / "self");  // a link to itself is a file without a date
  File("dated.url", ShortcutFileText("http://d/"), 999999);
  EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{
                                  "folder 3 sub ",
                                  "  folder 3 loop ",
                                  "    empty -1 Пусто ",
                                  "  entry 4 a http://a/",
                                  "folder 3 twin ",
                                  "  empty -1 Пусто ",
                                  "entry 4 dated http://d/",
                                  "entry 4 self ",
                              }));
}

// The address is the URL value of the [InternetShortcut] section. Section and key match without
// regard to case, and lines may end in CRLF or LF. A URL elsewhere, an empty file, a missing file
// or a directory all give "".
TEST(ShortcutAddress, ReadsTheUrlValueUpTo1024Characters) {
  TestFolder dir;
  std::string longAddress = "http://example.org/";
  for (int i = 0; i < 2000; ++i) longAddress += "я";
  const struct {
    const char* content;
    std::string expected;
  } cases[] = {
      {"[InternetShortcut]\r\nURL=http://a/\r\n", "http://a/"},
      {"[DEFAULT]\nBASEURL=x\n[internetshortcut]\nurl=http://b/?q=1\nIconIndex=0\n", "http://b/?q=1"},
      {"[Other]\nURL=http://c/\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomic(dir / "s.url", c.content));
    EXPECT_EQ(ReadShortcutAddress(dir / "s.url"), c.expected) << c.content;
  }
  ASSERT_TRUE(WriteFileAtomic(dir / "long.url", ShortcutFileText(longAddress)));
  const std::string read = ReadShortcutAddress(dir / "long.url");
  EXPECT_EQ(read, longAddress.substr(0, 19 + (1024 - 19) * 2));
  EXPECT_EQ(ReadShortcutAddress(dir / "missing.url"), "");
  fs::create_directory(dir / "folder.url");
  EXPECT_EQ(ReadShortcutAddress(dir / "folder.url"), "");
}

// Only these three prefixes match, exactly and with case. A bare host, https, another subdomain,
// an upper-case scheme, the host deeper in the address and the empty string all fail.
TEST(VkontakteAddress, StartsWithTheHostInItsThreeForms) {
  for (const char* yes : {"http://vkontakte.ru", "http://www.vkontakte.ru/id1", "www.vkontakte.ru/x"})
    EXPECT_TRUE(IsVkontakteAddress(yes)) << yes;
  for (const char* no : {"vkontakte.ru/id1", "https://vkontakte.ru/", "http://m.vkontakte.ru/",
                         "HTTP://vkontakte.ru/", "http://example.org/?u=http://vkontakte.ru/", ""})
    EXPECT_FALSE(IsVkontakteAddress(no)) << no;
}

// Path separators, the characters : * ? " < > | and control characters are removed and ".url" is
// appended. An empty, "." or ".." result gives no name, while "..." is kept.
TEST(FavouriteFileName, OneCleanNameCutAtACharacterBoundary) {
  const struct {
    std::string title, expected;
  } cases[] = {
      {"Видео - Korvane", "Видео - Korvane.url"},
      {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij.url"},
      {"line\r\nbreak\ttab\x1f", "linebreaktab.url"},
      {"...", "....url"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"/:\x01", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FavouriteFileName(c.title), c.expected) << c.title;

  // 251 bytes of stem: an odd count of two-byte letters loses the half one.
  const std::string name = FavouriteFileName(std::string(300, 'x'));
  // 300 one-byte characters are cut to a 251-byte stem, making a 255-byte name.
  EXPECT_EQ(name, std::string(251, 'x') + ".url");
  std::string title = "a";
  for (int i = 0; i < 200; ++i) title += "я";
  const std::string cyrillic = FavouriteFileName(title);
  // The title is 1 + 400 bytes. Keeping 251 bytes keeps "a" and 125 whole letters (250 bytes), so
  // no letter is split.
  EXPECT_EQ(cyrillic.size(), 1 + 250 + 4);
  EXPECT_TRUE(cyrillic.ends_with("я.url"));
}

// The Favorites folder does not exist yet, so the first call must create it. Re-adding a name
// reports Exists and leaves the file alone unless replacement is asked for. A sub-folder path is
// created as needed.
TEST(AddFavourite, WritesOnceReplacesOnlyWhenAsked) {
  TestFolder dir;
  const std::string folder = dir / "Favorites";
  AddOutcome first = AddFavourite(folder, "", "Page", "http://a/", false);
  EXPECT_EQ(first.result, AddResult::Written);
  EXPECT_EQ(first.path, folder + "/Page.url");
  EXPECT_EQ(ReadWholeFile(first.path).value_or(""), "[InternetShortcut]\r\nURL=http://a/\r\n");

  const AddOutcome again = AddFavourite(folder, "", "Page", "http://b/", false);
  EXPECT_EQ(again.result, AddResult::Exists);
  EXPECT_EQ(ReadWholeFile(first.path).value_or(""), ShortcutFileText("http://a/"));
  EXPECT_EQ(AddFavourite(folder, "", "Page", "http://b/", true).result, AddResult::Written);
  EXPECT_EQ(ReadWholeFile(first.path).value_or(""), ShortcutFileText("http://b/"));
  EXPECT_EQ(ReadFavourites(folder).size(), 1u);

  const AddOutcome nested = AddFavourite(folder, "music/rock", "Song", "http://c/", false);
  EXPECT_EQ(nested.result, AddResult::Written);
  EXPECT_EQ(nested.path, folder + "/music/rock/Song.url");
}

// Every case passes replace = true, so only the checks refuse. The sub-folder must be relative,
// free of . and .. parts, and may not pass through a symlink. An address holding a line break
// would add a key to the file.
TEST(AddFavourite, RefusesNamesFoldersAndAddressesThatWouldEscapeOrBreakTheFile) {
  TestFolder dir;
  const std::string folder = dir / "Favorites";
  fs::create_directories(dir / "outside");
  fs::create_directories(folder);
  fs::create_directory_symlink(dir / "outside", folder + "/link");
  const struct {
    const char* sub;
    const char* title;
    const char* address;
    AddResult expected;
  } cases[] = {
      {"", "..", "http://a/", AddResult::BadName},
      {"", "", "http://a/", AddResult::BadName},
      {"/tmp", "x", "http://a/", AddResult::BadFolder},
      {"../outside", "x", "http://a/", AddResult::BadFolder},
      {"a/./b", "x", "http://a/", AddResult::BadFolder},
      {"link", "x", "http://a/", AddResult::BadFolder},
      {"link/deeper", "x", "http://a/", AddResult::BadFolder},
      {"", "x", "http://a/\r\nIconFile=/etc/passwd", AddResult::BadAddress},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AddFavourite(folder, c.sub, c.title, c.address, true).result, c.expected)
        << c.sub << "|" << c.title;
  EXPECT_TRUE(fs::is_empty(dir / "outside"));
  // Only the link itself remains, listed as an empty folder, so no refused case wrote a file.
  EXPECT_EQ(ReadFavourites(folder).size(), 1u);  // only the link, shown empty
}

}  // namespace
}  // namespace korvane::rules
