/*
 * Tests the hand-off to Dramlet by reading "d.dat" back the way the downloader splits it, and
 * checks when a click opens a new window instead. The fixture points every hand-off at a fresh
 * test folder and a recording launcher, so each test can read the written files and the list of
 * started programs. The token tests use fixed seeds to force a token that a field already
 * contains.
 */
#include "korvane/transfer/handoff.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

// Fills the row by position. The page address and alt come through to the link line, as the page
// and address checks below show; alt "-" means there is no alternative address.
ShownRow Row(std::string title, std::string info, std::string address, std::string alt = "-",
             std::string kind = "flv") {
  return ShownRow{std::move(title),      std::move(info), address,        "", "", 0,
                  "http://vk.test/page", std::move(alt),  std::move(kind)};
}

struct Fields {
  std::string token, address, one, title, page, kind;
};

// Reads the link line back as Dramlet does: the first 11 characters separate, then "@".
Fields Split(const std::string& line) {
  Fields f;
  // The token is the first 11 characters; the rest is then cut at each later occurrence of it.
  f.token = line.substr(0, 11);
  EXPECT_EQ(line[11], '@');
  std::vector<std::string> parts;
  std::string rest = line.substr(12);
  for (std::size_t at; (at = rest.find(f.token)) != std::string::npos; rest = rest.substr(at + 11))
    parts.push_back(rest.substr(0, at));
  parts.push_back(rest);
  // The parts must be address, the fixed "1", title, page and kind; any other count means the
  // token also turned up inside a field.
  EXPECT_EQ(parts.size(), 5u) << line;
  // Resizing keeps the indexing below defined when the count is wrong, so the test reports the
  // error instead of reading out of range.
  parts.resize(5);
  f.address = parts[0], f.one = parts[1], f.title = parts[2], f.page = parts[3], f.kind = parts[4];
  return f;
}

class HandOffTest : public ::testing::Test {
 protected:
  std::string DDat() { return ReadWholeFile(state / "d.dat").value_or("<none>"); }
  // The link line of "d.dat", after checking the command line and the line ends.
  std::string LinkLineOf(char command) {
    std::string d = DDat();
    EXPECT_EQ(d.substr(0, 3), std::string(1, command) + "\r\n");
    EXPECT_EQ(d.substr(d.size() - 2), "\r\n");
    // Drops the command with its CR LF (3 characters) and the final CR LF, 5 characters in all.
    return d.substr(3, d.size() - 5);
  }
  TestFolder state;
  RecordingLauncher launcher;
  // The program folder ends with "/" because program names are appended to it directly.
  HandOffPlaces places{state.Path(), "/opt/korvane/", &launcher};
  std::mt19937 random = SeededHandOffRandom();
};

TEST_F(HandOffTest, ListClickWithDramletWritesDDatAndStartsDramlet) {
  std::vector<ShownRow> rows = {Row("Clip", "", "http://cdn.test/a.flv"),
                                Row("Moved", "", "http://cdn.test/final.flv", "http://cdn.test/first.flv")};
  ASSERT_TRUE(OpenPaneLink(0, "http://cdn.test/a.flv", true, rows, places, random));
  Fields f = Split(LinkLineOf('1'));
  // Token digits come only from 0 to 8.
  EXPECT_EQ(f.token.find_first_not_of("012345678"), std::string::npos);
  EXPECT_EQ(f.address, "http://cdn.test/a.flv");
  EXPECT_EQ(f.one, "1");
  EXPECT_EQ(f.title, "Clip");
  EXPECT_EQ(f.page, "http://vk.test/page");
  EXPECT_EQ(f.kind, "flv");
  EXPECT_EQ(launcher.started, std::vector<std::string>{"/opt/korvane/Dramlet"});

  // A redirected record hands over AltAddress, not the shown address.
  ASSERT_TRUE(OpenPaneLink(1, "http://cdn.test/final.flv", true, rows, places, random));
  EXPECT_EQ(Split(LinkLineOf('1')).address, "http://cdn.test/first.flv");
}

TEST_F(HandOffTest, DramletOffOrNoRowOpensANewWindow) {
  std::vector<ShownRow> rows = {Row("Clip", "", "http://cdn.test/a.flv")};
  // Both pairs must take the new-window path: Dramlet off with a valid row, and Dramlet on with no
  // row.
  for (auto [index, dramlet] : {std::pair{0, false}, std::pair{-1, true}}) {
    launcher.started.clear();
    ASSERT_TRUE(OpenPaneLink(index, "http://cdn.test/a.flv?x=1", dramlet, rows, places, random));
    // The new-window path writes the clicked address, query included, to "data.dat" and starts
    // korvane from the program folder.
    EXPECT_EQ(ReadWholeFile(state / "data.dat").value_or(""), "http://cdn.test/a.flv?x=1\r\n");
    EXPECT_EQ(launcher.started, std::vector<std::string>{"/opt/korvane/korvane"});
  }
  // Neither case may write "d.dat".
  EXPECT_EQ(DDat(), "<none>");
}

// The cases cover these rules: info is joined only for kind mp3 and is trimmed; an empty kind goes
// out as "-"; a blank title becomes "Unknown"; titles are cut to 200 characters, so 199 "a" plus
// "ЖЖ" keeps one "Ж" (201 bytes); line breaks become blanks.
TEST_F(HandOffTest, TitlesOfTheHandOffLine) {
  const std::string long300(300, 't');
  const std::string cyr = std::string(199, 'a') + "ЖЖ";
  struct Case {
    ShownRow row;
    std::string title, kind;
  } cases[] = {
      {Row("Song", " Artist ", "http://cdn.test/s.MP3", "-", "mp3"), "Song - Artist", "mp3"},
      {Row("Song", "Artist", "http://cdn.test/s.flv", "-", ""), "Song", "-"},
      {Row("  ", "", "http://cdn.test/v.flv"), "Unknown", "flv"},
      {Row(long300, "", "http://cdn.test/v.flv"), std::string(200, 't'), "flv"},
      {Row(cyr, "", "http://cdn.test/v.flv"), std::string(199, 'a') + "Ж", "flv"},
      {Row("Two\r\nlines", "", "http://cdn.test/v.flv"), "Two  lines", "flv"},
  };
  for (const auto& c : cases) {
    Fields f = Split(HandOffLine(c.row, random));
    EXPECT_EQ(f.title, c.title);
    EXPECT_EQ(f.kind, c.kind);
  }
}

TEST_F(HandOffTest, TokenNeverOccursInsideAField) {
  // A generator that repeats its first token, which the address holds.
  std::mt19937 probe(7);
  // Seeding `same` with 7 as well makes its first draw equal `first`, which the address contains,
  // so LinkLine must reject that token and draw again.
  const std::string first = HandOffToken(probe);
  std::mt19937 same(7);
  Fields f = Split(LinkLine("http://cdn.test/" + first + ".flv", "t", "p", "flv", same));
  EXPECT_NE(f.token, first);
  EXPECT_EQ(f.address, "http://cdn.test/" + first + ".flv");

  // Nor may it start inside one: a field that ends with a periodic token's first ten digits
  // ("22404201362" from seed 16) once read back ten digits short.
  std::mt19937 periodic(16);
  // The field gets the first ten digits of this token, and `again` repeats seed 16, so LinkLine's
  // first draw is this same token. Written after that field, the token is spelled across the join.
  // The check runs for each of the four fields in turn.
  const std::string token = HandOffToken(periodic);
  // The overlap built here needs the token's last digit to equal its first.
  ASSERT_EQ(token.front(), token.back());
  for (int field = 0; field < 4; ++field) {
    std::string texts[4] = {"http://a.test/", "t", "p", "flv"};
    texts[field] += token.substr(0, 10);
    std::mt19937 again(16);
    Fields g = Split(LinkLine(texts[0], texts[1], texts[2], texts[3], again));
    EXPECT_EQ((std::vector<std::string>{g.address, g.title, g.page, g.kind}),
              (std::vector<std::string>{texts[0], texts[1], texts[2], texts[3]}))
        << field;
  }
}

TEST_F(HandOffTest, BrowserDownloadNamesAndTheDownloaderButton) {
  struct Case {
    const char *address, *title, *name;
  } cases[] = {{"http://t.test/files/abc.torrent", "", "abc"},
               {"http://t.test/files/abc.def.torrent", "", "abc"},
               {"http://t.test/part/download/", "", "untitled"},
               {"http://t.test/x.ator", "Named link", "Named link"},
               {"http://t.test/ .ator", "", "untitled"}};
  // Cases: the text before the first point is kept ("abc.def.torrent" gives "abc"); a path ending
  // in "/" gives "untitled"; a given link title wins; a part that trims to nothing gives
  // "untitled".
  for (const auto& c : cases) EXPECT_EQ(BrowserDownloadName(c.address, c.title), c.name) << c.address;

  ASSERT_TRUE(HandBrowserDownloadToDownloader("http://t.test/files/abc.torrent", "", "http://t.test/page",
                                              places, random));
  Fields f = Split(LinkLineOf('1'));
  EXPECT_EQ(f.title, "abc");
  EXPECT_EQ(f.page, "http://t.test/page");
  // A browser download always carries kind "ator".
  EXPECT_EQ(f.kind, "ator");

  ASSERT_TRUE(OpenDownloader(places));
  // Command '2' is followed by an empty link line.
  EXPECT_EQ(DDat(), "2\r\n\r\n");
  EXPECT_EQ(launcher.started.back(), "/opt/korvane/Dramlet");
}

}  // namespace
}  // namespace korvane
