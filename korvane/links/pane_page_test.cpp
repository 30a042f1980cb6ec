/*
 * Checks the pane page by its exact text: the template's head and end, whole rows for each mark,
 * the audio and video joins, escaping of hostile and already-escaped texts, the size and digit
 * helpers, anchor stripping, id parsing, the empty page and the list's identical-row pruning. Most
 * tests render rows and search the page for one fragment; the row test compares the whole table
 * body.
 */
#include "korvane/links/pane_page.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Makes an unmarked row by default (AltAddress "-") with a fixed page address. Duration and size
// are moved into the struct's field order, which differs from the parameter order.
ShownRow Row(std::string title, std::string info, std::string address, std::string size = "",
             std::string alt = "-", std::string kind = "", std::string duration = "") {
  return ShownRow{std::move(title),    std::move(info), std::move(address),
                  std::move(duration), std::move(size), 0,
                  "http://page.test/", std::move(alt),  std::move(kind)};
}

// Only the rows: what stands between the table's opening line and its closing tag.
std::string Rows(const std::string& page) {
  // 14 is the length of `width="586">` plus CR LF, so the slice starts at the first row and ends
  // before "</table>".
  auto start = page.find("width=\"586\">\r\n");
  auto end = page.rfind("</table>");
  return page.substr(start + 14, end - start - 14);
}

TEST(PanePage, TemplateHeadAndEnd) {
  // With no rows the table opens and closes with nothing between.
  std::string page = RenderPane({}, PaneTexts{});
  EXPECT_TRUE(page.starts_with(
      "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"));
  // The template line's trailing space must survive before its CR LF.
  EXPECT_NE(page.find(".v:visited {color: #7B9BBF; text-decoration: none \r\n}\r\n"), std::string::npos);
  EXPECT_NE(page.find("<body topmargin=\"0\" bottomargin=\"0\" leftmargin=\"0\">\r\n<table class=\"t\" "
                      "style=\"table-layout: fixed\" width=\"586\">\r\n</table>\r\n</body>\r\n</html>"),
            std::string::npos);
  // The page ends on "</html>" with no line break.
  EXPECT_FALSE(page.ends_with("\r\n"));
}

TEST(PanePage, ThreeRowsWithPageMarkNumbersAndIds) {
  std::vector<ShownRow> rows = {
      Row("First", "", "http://a.test/1.flv", "1572864", "-", "flv", "3:45"),
      Row("", "", "http://a.test/page", "99000000000", "http://a.test/old"),  // page mark, Unknown
      Row("Third", "", "http://a.test/3.flv", "", "http://a.test/3.flv"),     // failed mark
  };
  // The page row gets no id, so the other rows keep lst1 and lst3 while the numbers run 3, 2, 1.
  // 1572864 bytes are 1.5 MiB and show as "1.50".
  std::string rows3 = Rows(RenderPane(rows, PaneTexts{}));
  std::string expected =
      " <tr valign=\"top\">\r\n"
      "  <td class=\"l\">3.</td>\r\n"
      "  <td class=\"c\">\r\n"
      "   <a class=\"v\" id=\"lst1\" title=\"скачать\" href=\"http://a.test/1.flv\">First</a>\r\n"
      "  </td>\r\n"
      "  <td class=\"r\">3:45</td>\r\n"
      "  <td class=\"r\">1.50&nbsp;М</td>\r\n"
      "  <td class=\"r\">flv</td>\r\n"
      " </tr>\r\n"
      "\r\n"
      " <tr valign=\"top\">\r\n"
      "  <td class=\"l\">2.</td>\r\n"
      "  <td class=\"c\">\r\n"
      "   <a class=\"v\" title=\"открыть...\" href=\"http://a.test/page\" target=\"_blank\">Unknown</a>"
      "<font color=\"#000000\">&nbsp;<b>+</b></font>\r\n"
      "  </td>\r\n"
      "  <td class=\"r\"></td>\r\n"
      "  <td class=\"r\">?&nbsp;байт</td>\r\n"
      "  <td class=\"r\"></td>\r\n"
      " </tr>\r\n"
      "\r\n"
      " <tr valign=\"top\">\r\n"
      "  <td class=\"l\">1.</td>\r\n"
      "  <td class=\"c\">\r\n"
      "   <a class=\"v\" id=\"lst3\" title=\"скачать\" href=\"http://a.test/3.flv\">Third</a>"
      "<font color=\"#000000\">&nbsp;<b>!</b></font>\r\n"
      "  </td>\r\n"
      "  <td class=\"r\"></td>\r\n"
      "  <td class=\"r\"></td>\r\n"
      "  <td class=\"r\"></td>\r\n"
      " </tr>\r\n"
      "\r\n";
  EXPECT_EQ(rows3, expected);
}

// Audio comes from a ".mp3" extension in any case or the lower-case kind "mp3". Audio joins the
// info with " - ", video with "<br>", and a row without info gets no join.
TEST(PanePage, AudioAndVideoSeparators) {
  struct Case {
    ShownRow row;
    std::string line;
  } cases[] = {
      {Row("Artist", "Song", "http://a.test/s.mp3"),
       "   <a class=\"a\" id=\"lst1\" title=\"скачать\" href=\"http://a.test/s.mp3\">Artist</a> - Song\r\n"},
      {Row("Artist", "Song", "http://a.test/S.MP3"),
       "   <a class=\"a\" id=\"lst1\" title=\"скачать\" href=\"http://a.test/S.MP3\">Artist</a> - Song\r\n"},
      {Row("Artist", "Song", "http://a.test/get?id=1", "", "-", "mp3"),
       "   <a class=\"a\" id=\"lst1\" title=\"скачать\" href=\"http://a.test/get?id=1\">Artist</a> - "
       "Song\r\n"},
      // Only the lower-case kind marks audio.
      {Row("Clip", "About", "http://a.test/get?id=1", "", "-", "MP3"),
       "   <a class=\"v\" id=\"lst1\" title=\"скачать\" "
       "href=\"http://a.test/get?id=1\">Clip</a><br>About\r\n"},
      {Row("Clip", "", "http://a.test/v.flv"),
       "   <a class=\"v\" id=\"lst1\" title=\"скачать\" href=\"http://a.test/v.flv\">Clip</a>\r\n"},
  };
  for (const auto& c : cases) {
    std::string page = RenderPane({c.row}, PaneTexts{});
    EXPECT_NE(page.find(c.line), std::string::npos) << c.line;
  }
}

TEST(PanePage, HostileTextsAreEscapedAndOnlyWebAddressesLink) {
  std::vector<ShownRow> rows = {
      Row("<script>alert(1)</script>", "<img src=x onerror=alert(1)>", "http://a.test/x.flv?a=\"><b>"),
      Row("Evil", "", "javascript:alert(1)"),
  };
  std::string page = RenderPane(rows, PaneTexts{});
  // Tags in the title and info may appear only escaped. The quote in the address must not end the
  // href value. The javascript: address becomes a span rather than a link.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("href=\"http://a.test/x.flv?a=&quot;&gt;&lt;b&gt;\""), std::string::npos);
  EXPECT_EQ(page.find("href=\"javascript:"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"v\">Evil</span>"), std::string::npos);
}

TEST(PanePage, CharacterReferencesOfPageTextsShowAsThePageShowedThem) {
  std::vector<ShownRow> rows = {Row("Rock &amp; Roll &lt;live&gt; & more &#39;x&#x27; &bogus", "A&amp;B <i>",
                                    "http://a.test/x.flv?a=1&amp;b=2")};
  std::string page = RenderPane(rows, PaneTexts{});
  // References the page already wrote stay as they are, while a bare "&" and the unterminated
  // "&bogus" are escaped.
  EXPECT_NE(page.find(">Rock &amp; Roll &lt;live&gt; &amp; more &#39;x&#x27; &amp;bogus</a>"),
            std::string::npos);
  EXPECT_NE(page.find("<br>A&amp;B &lt;i&gt;\r\n"), std::string::npos);
  // An attribute holds the address exactly as stored.
  EXPECT_NE(page.find("href=\"http://a.test/x.flv?a=1&amp;amp;b=2\""), std::string::npos);
}

// Covers each branch boundary: up to 1023 and negatives show 1 kB, 1000000 to 1048575 show 1.00 M
// with the given separator, and a terabyte or a non-number shows nothing.
TEST(PanePage, FormatSizeTable) {
  struct Case {
    const char* size;
    const char* sep;
    const char* shown;
  } cases[] = {
      {"1023", ".", "1&nbsp;Кб"},
      {"1024", ".", "1&nbsp;Кб"},
      {"1", ".", "1&nbsp;Кб"},
      {"-5", ".", "1&nbsp;Кб"},
      {"999999", ".", "976&nbsp;Кб"},
      {"1000000", ".", "1.00&nbsp;М"},
      {"1048575", ",", "1,00&nbsp;М"},
      {"1572864", ".", "1.50&nbsp;М"},
      {"13002342", ".", "12.4&nbsp;М"},
      {"1610612736", ".", "1.50&nbsp;Гб"},
      {"0", ".", "0"},
      {"99000000000", ".", "?&nbsp;байт"},
      {"", ".", ""},
      {"1099511627776", ".", ""},
      {"abc", ".", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.size, c.sep), c.shown) << c.size;
}

TEST(PanePage, ThreeDigitsKeepsThreeSignificantDigits) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"123.45", "123"}, {"12.34", "12.3"}, {"1.2", "1.20"}, {"1.23", "1.23"}, {"1,5", "1,50"}};
  // Three or more integer digits drop the decimals; two keep one decimal; one keeps two, padding
  // with zero.
  for (const auto& c : cases) EXPECT_EQ(ThreeDigits(c.in), c.out) << c.in;
}

TEST(PanePage, StripAnchors) {
  // The join adds a space only before the anchor text and trims the text after it, so "Artist" and
  // "live" touch. The second case takes one pass per anchor.
  EXPECT_EQ(StripAnchors("<A href=\"/artist\">Artist</A> live"), " Artistlive");
  EXPECT_EQ(StripAnchors("by <A href=/x>Me</A> and <A href=/y>You</A>"), "by Meand You");
  EXPECT_EQ(StripAnchors("<B>bold</B> stays"), "<B>bold</B> stays");
  // A closing tag before the opening one, or no closing tag at all, leaves the text unchanged.
  EXPECT_EQ(StripAnchors("</A> before <A href=x>a"), "</A> before <A href=x>a");
  EXPECT_EQ(StripAnchors("<A href=x unclosed"), "<A href=x unclosed");
}

TEST(PanePage, RowIndexFromId) {
  EXPECT_EQ(RowIndexFromId("lst1"), 0);
  // Surrounding spaces are trimmed, and the index is one less than the id number.
  EXPECT_EQ(RowIndexFromId(" lst12 "), 11);
  EXPECT_EQ(RowIndexFromId("lst"), -1);
  EXPECT_EQ(RowIndexFromId(""), -1);
  EXPECT_EQ(RowIndexFromId("lstx"), -1);
  EXPECT_EQ(RowIndexFromId("item3"), -1);
}

TEST(PanePage, EmptyPageCarriesTheWarningMarker) {
  // The site's trailing slash is dropped before "/faq.htm" is added, and the 35 spaces stand right
  // before the closing tags.
  std::string page = EmptyPanePage("http://korvane.example/");
  EXPECT_EQ(page.find('\n'), std::string::npos);
  EXPECT_NE(page.find("href=\"http://korvane.example/faq.htm\">посетите страницу F.A.Q</a>.</p></td>" +
                      std::string(35, ' ') + "</tr></table></body></html>"),
            std::string::npos);
}

TEST(PanePage, ListRenderingDropsIdenticalRowsWhileThatIsOn) {
  // A list needs a cache, a generation counter and a view. With no record, the given empty page
  // comes back unchanged.
  ProbeCache cache;
  ProbeGenerationCounter generation{1};
  LinkListView view;
  LinkList list(cache, generation, view);
  EXPECT_EQ(PanePageForStore(list, PaneTexts{}, "EMPTY"), "EMPTY");

  for (const char* address : {"http://a.test/1.flv", "http://a.test/2.flv"})
    list.AddMediaLink("Same", "", address, "", "1000", "http://page.test/", "-", "flv", true);
  list.RemoveIdentical = true;  // by size and kind: the two rows are one
  std::string page = PanePageForStore(list, PaneTexts{}, "EMPTY");
  // ShownLinks loses one row while AllShownLinks keeps both. The row kept is the one with the
  // second address, which takes id lst1.
  EXPECT_EQ(list.ShownLinks.size(), 1u);
  EXPECT_EQ(list.AllShownLinks.size(), 2u);
  EXPECT_EQ(page.find("1.flv"), std::string::npos);
  EXPECT_NE(page.find("id=\"lst1\" title=\"скачать\" href=\"http://a.test/2.flv\""), std::string::npos);

  list.RemoveIdentical = false;
  // With pruning off, rendering again rebuilds ShownLinks from the store, so both addresses
  // return.
  page = PanePageForStore(list, PaneTexts{}, "EMPTY");
  EXPECT_NE(page.find("1.flv"), std::string::npos);
  EXPECT_NE(page.find("2.flv"), std::string::npos);
}

}  // namespace
}  // namespace korvane
