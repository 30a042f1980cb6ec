/*
 * Tests the page reader, the entry scanner, the address builder and the fetcher, plus the
 * signature text parsers. The fetch test runs an nginx fixture with one redirecting location and
 * one folder limited to one byte a second.
 */
#include "korvane/update/settings_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "korvane/rules/browser_settings.h"
#include "korvane/update/update_signature.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace korvane::update {
namespace {

// The markup mixes traps. An id sits inside script text, which is raw text and yields no element.
// A second uurl must lose to the first. There is an upper-case ID attribute, nested b text that
// must be joined, entities that decode to plain characters, and a "uversion" id that must not
// match "uver".
TEST(SettingsPage, ReadsFirstElementByIdAsPlainText) {
  const std::string markup =
      "<html><body><!-- krvsettings -->"
      "<script>document.write('<div id=uver>1</div>')</script>"
      "<span id=\"uurl\">http://a.test/u.zip?a=1&amp;b=2</span><span id=uurl>second</span>"
      "<div ID='uver'> 7<b>0</b>004 </div><p id=usiz>1000</p>"
      "<div id=msg>&#1055;&#1088;&lt;b&gt;ok&lt;/b&gt;___line 2___</div><div id=cap>&quot;Cap&quot; "
      "Привет</div>"
      "<div id=uversion>x</div></body></html>";
  auto page = ReadSettingsPage(markup);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->archiveAddress, "http://a.test/u.zip?a=1&b=2");
  EXPECT_EQ(page->version, " 70004 ");  // checked as digits later: spaces make it no update
  EXPECT_EQ(page->archiveSize, "1000");
  EXPECT_EQ(page->message, "Пр<b>ok</b>___line 2___");  // entities stay text, never markup
  EXPECT_EQ(page->caption, "\"Cap\" Привет");
  // An id with no element gives empty text, not an error.
  EXPECT_EQ(ElementText(markup, "missing"), "");
  // Fields present without the marker still give nothing.
  EXPECT_FALSE(ReadSettingsPage("<html><div id=uver>70004</div></html>"));
}

// The first case keeps every '=' after the first in a value and ignores text between entries. In
// the third, a negative index still counts as a number. The fifth keeps only the closed entry,
// because "@@@2=6" has no "###".
TEST(SettingsPage, EntriesStopAtAnEmptyEntryOrTheLastMarker) {
  struct Case {
    std::string markup;
    std::map<std::int64_t, std::string> entries;
  } cases[] = {
      {"@@@0=1###x@@@1=150###@@@2=http://a.test/?q=1=2###",
       {{0, "1"}, {1, "150"}, {2, "http://a.test/?q=1=2"}}},
      {"@@@1=5###@@@###@@@2=late###", {{1, "5"}}},                      // an empty entry ends the reading
      {"@@@x=1###@@@7=seven###@@@1=-3###", {{7, "seven"}, {1, "-3"}}},  // no number: skipped
      {"###@@@1=5", {}},                                                // the first "###" comes first
      {"@@@1=5###@@@2=6", {{1, "5"}}},
      {"no entries", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadPageEntries(c.markup), c.entries) << c.markup;
}

TEST(SettingsPage, AddressFromTheSettings) {
  // A fresh ini with no site gives the default address. The next write shows a trailing slash on
  // the site being dropped.
  TestFolder dir;
  IniFile fini(dir / "FINI.ini");
  EXPECT_EQ(SettingsPageAddress(fini), "https://www.halvenor.example/krv/settings73.htm");
  fini.WriteString("upd", "site", "http://127.0.0.1:8080/");
  EXPECT_EQ(SettingsPageAddress(fini), "http://127.0.0.1:8080/krv/settings73.htm");
  // Addresses that are not http or https are refused before any transfer.
  EXPECT_FALSE(FetchText("file:///etc/passwd", 100));
  EXPECT_FALSE(FetchText("ftp://127.0.0.1/x", 100));
}

TEST(SettingsPage, FetchFollowsRedirectsKeepsToItsLimitAndStopsWhenAsked) {
  // /moved answers 302 to the page, and /slow/ is served at one byte a second.
  korvane::testing::NginxServer server(
      "    location = /moved { return 302 /krv/page.htm; }\n"
      "    location /slow/ { limit_rate 1; }\n");
  ASSERT_TRUE(server.Start()) << server.Error();
  server.WriteFile("krv/page.htm", "krvsettings");
  server.WriteFile("slow/big.htm", std::string(100000, 'x'));
  // The redirect is followed, and the 302 answer's own body is not part of the result.
  EXPECT_EQ(FetchText(server.Url("/moved"), 100), "krvsettings");
  // The 11-byte page is over a 5-byte limit, so nothing is returned.
  EXPECT_FALSE(FetchText(server.Url("/krv/page.htm"), 5));
  // A 404 answer gives nothing.
  EXPECT_FALSE(FetchText(server.Url("/missing.htm"), 100));
  std::atomic<bool> stop{false};
  // After 300 ms the flag is set, and the progress callback then aborts the slow transfer.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(FetchText(server.Url("/slow/big.htm"), 1 << 20, {}, &stop));
  stopper.join();
  // At one byte a second the whole body would take more than a day.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

TEST(UpdateSignature, KeyAndSignatureTexts) {
  // The default key must parse. The bad texts cover empty and short input, a leading space, a
  // non-hex digit, and a trailing line break, which keys do not allow.
  EXPECT_TRUE(ParsePublicKey(rules::DefaultUpdateKey));
  for (std::string_view bad :
       {"", "e4e6", " e4e69bd051f2e035a0e421bfe4ff702e3e1758f4258859e7ae771ad3615d4ea5",
        "g4e69bd051f2e035a0e421bfe4ff702e3e1758f4258859e7ae771ad3615d4ea5",
        "e4e69bd051f2e035a0e421bfe4ff702e3e1758f4258859e7ae771ad3615d4ea5\n"})
    EXPECT_FALSE(ParsePublicKey(bad)) << bad;
  const std::string hex(128, 'a');
  const std::string raw(64, '\n');  // raw bytes may be anything, line breaks too
  // Exactly 64 bytes are taken raw before any hex check.
  EXPECT_TRUE(ParseSignature(raw));
  EXPECT_TRUE(ParseSignature(hex));
  EXPECT_TRUE(ParseSignature(hex + "\n"));
  EXPECT_TRUE(ParseSignature(hex + "\r\n"));
  // Only one line break is stripped, so the second leaves 129 characters.
  EXPECT_FALSE(ParseSignature(hex + "\n\n"));
  EXPECT_FALSE(ParseSignature(hex.substr(1) + "x"));
  // 63 bytes are neither a raw signature nor 128 hex digits.
  EXPECT_FALSE(ParseSignature(std::string(63, 'a')));
  EXPECT_FALSE(ParseSignature(""));
}

}  // namespace
}  // namespace korvane::update
