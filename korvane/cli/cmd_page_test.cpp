// korvane-cli page, run as a user runs it: a copy of the program in a fresh folder, input files
// beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "korvane/cli/cli_test_folder.h"
#include "tests/support/run_program.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

using Result = testing::RunResult;

// Unlike the fixture in the sniffed-page tests, Page here adds no --state-dir and checks no exit
// code; it returns the whole RunResult so each test checks rc, out and err itself.
class PageCommand : public CliFolderTest {
 protected:
  Result Page(std::vector<std::string> args) { return Cli("page", std::move(args)); }
};

// Passed as --url for the rows VkRow builds, and expected back as the page column of each printed
// line.
const std::string kVkPage = "http://vkontakte.ru/audio.php?id=890";

std::string VkRow(const std::string& hash) {
  return "<TR><TD><IMG onclick=\"return operate(123,4567,890,'" + hash +
         "',215);\"></TD><TD class=info><B id=performer1>Artist</B> - <SPAN id=title1>Song</SPAN>"
         "<DIV class=duration>3:35</DIV></TD></TR>\r\n";
}

// The expected line has eight tab-separated fields: artist, title, address, duration, an empty
// field, the page, "-" and an empty last field.
TEST_F(PageCommand, PrintsTheEntriesOfTheCompletedPage) {
  Write("vk.html", VkRow("abcdef"));
  const Result r = Page({"--url", kVkPage, "--body", "vk.html", "--state-dir", dir.Path()});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "Artist\tSong\thttp://cs4567.vkontakte.ru/u890/audio/abcdef.mp3\t3:35\t\t" + kVkPage + "\t-\t\n");
}

// No --state-dir is given, and a page with nothing to play must still exit 0 with no output at
// all.
TEST_F(PageCommand, AnEmptyListIsStillDone) {
  Write("plain.html", "<P>nothing to play</P>");
  const Result r = Page({"--url", "http://unnamed.example/", "--body", "plain.html"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// The same page is run twice: without --secondary the command only asks for the playlist on
// stderr, with the address decoded from the percent-encoded file= value, and prints nothing; with
// --secondary the XML is fed back and the entry appears.
TEST_F(PageCommand, SecondaryDocumentIsRequestedAndDelivered) {
  Write("tv.html", "<script>embed('/p.swf?file=http%3A%2F%2Fwww.1tv.ru%2Fplaylist.xml');</script>");
  Write("tv.xml",
        "<rss><item><uid>5</uid><title>chan</title><title>News</title>"
        "<media:content url=\"http://media.1tv.ru/news.mp4\" /></uid> </item></rss>");
  const std::vector<std::string> args = {"--url", "http://www.1tv.ru/news", "--source", "tv.html"};

  Result r = Page(args);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "request\t2\thttp://www.1tv.ru/playlist.xml\n");
  EXPECT_EQ(r.out, "") << "nothing is delivered without --secondary";

  // A copy, so the first run's arguments stay as they were and only --secondary tv.xml is added.
  auto withDocument = args;
  withDocument.insert(withDocument.end(), {"--secondary", "tv.xml"});
  r = Page(withDocument);
  EXPECT_EQ(r.rc, 0) << r.err;
  // The entry's seeded size comes back through the refresh cycle's cache lookup.
  EXPECT_EQ(r.out, "News\t\thttp://media.1tv.ru/news.mp4\t\t99000000000\thttp://www.1tv.ru/news\t-\t\n");
}

// Two identical rows print one line while FINI.ini is absent; once FINI.ini is written beside the
// program, with no --state-dir given, mm2b=0 lets both lines through.
TEST_F(PageCommand, ReadsRemoveIdenticalFromTheProgramFolderByDefault) {
  Write("vk.html", VkRow("abcdef") + VkRow("abcdef"));
  const std::vector<std::string> args = {"--url", kVkPage, "--body", "vk.html"};
  Result r = Page(args);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out << r.err;
  Write("FINI.ini", "[mm]\r\nmm2b=0\r\n");
  r = Page(args);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out << r.err;
}

// Entity references in the page must reach the pane still escaped, and literal tags in a title
// must not appear there as markup.
TEST_F(PageCommand, PaneFileShowsTheListWithPageTextsEscaped) {
  // Texts as a hostile page writes them: references stay references, markup stays text.
  Write("vk.html",
        "<TR><TD><IMG onclick=\"return operate(123,4567,890,'abc',215);\"></TD><TD class=info>"
        "<B id=performer1>&lt;script&gt;alert(1)&lt;/script&gt;</B> - <SPAN id=title1>Song \"q\" &amp; "
        "<i>x</i></SPAN><DIV class=duration>3:35</DIV></TD></TR>\r\n" +
            VkRow("def"));
  // The --pane file name is resolved in the test folder, which is where it is read back from.
  Result r = Page({"--url", kVkPage, "--body", "vk.html", "--state-dir", dir.Path(), "--pane", "pane.html"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string pane = ReadWholeFile(dir / "pane.html").value_or("");
  EXPECT_TRUE(pane.starts_with("<html>\r\n<head>\r\n")) << pane;
  EXPECT_EQ(pane.find("<script>"), std::string::npos);
  EXPECT_EQ(pane.find("<i>"), std::string::npos);
  EXPECT_NE(
      pane.find(
          "   <a class=\"a\" id=\"lst1\" title=\"скачать\" "
          "href=\"http://cs4567.vkontakte.ru/u890/audio/abc.mp3\">&lt;script&gt;alert(1)&lt;/script&gt;</a>"
          " - Song &quot;q&quot; &amp;\r\n"),
      std::string::npos)
      << pane;
  // The second row must follow in the same table layout, with its link numbered lst2.
  EXPECT_NE(pane.find("  <td class=\"l\">1.</td>\r\n  <td class=\"c\">\r\n   <a class=\"a\" id=\"lst2\""),
            std::string::npos);

  // An empty list shows the empty-pane page, the configured one when FINI.ini has it.
  Write("plain.html", "<P>nothing to play</P>");
  // With the list empty, the pane file gets the [bdy] empt text exactly as written, with nothing
  // added.
  Write("FINI.ini", "[bdy]\r\nempt=<p>nothing here</p>\r\n");
  r = Page({"--url", "http://music.example/", "--body", "plain.html", "--pane", "empty.html"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(ReadWholeFile(dir / "empty.html").value_or(""), "<p>nothing here</p>");

  // plain.html is a file, so a pane path under it cannot be created; the command exits 3 and
  // reports "cannot write".
  r = Page({"--url", "http://music.example/", "--body", "plain.html", "--pane", "plain.html/p.html"});
  EXPECT_EQ(r.rc, 3);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}

// Each case must exit 2, name its problem on stderr and print nothing; the bad report line has two
// fields where the other tests give three.
TEST_F(PageCommand, BadUsageAndUnreadableInputExitWithTwo) {
  Write("bad-sniffed.txt", "http://a/x.mp3\t100\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--body", "x"}, "option --url is required"},
      {{"--url", "http://a/", "--body", "missing.html"}, "cannot read missing.html"},
      {{"--url", "http://a/", "--body", "."}, "is a folder"},
      {{"--url", "http://a/", "--state-dir", "no-such-folder"}, "is not a folder"},
      {{"--url", "http://a/", "--sniffed", "bad-sniffed.txt"}, "--sniffed line 1"},
      {{"--url", "http://a/", "extra"}, "unexpected argument extra"},
  };
  for (const auto& c : cases) {
    const Result r = Page(c.args);
    EXPECT_EQ(r.rc, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace korvane
