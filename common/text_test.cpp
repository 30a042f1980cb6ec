/*
 * Tests the text primitives against fixed cases. ReplaceAll is also checked against a direct
 * restart-from-the-start reference, on listed and on pseudo-random texts. The other tests pin edge
 * cases: missing, empty and edge-placed markers, the extractors' loop shape, overflow, cut
 * escapes, views shorter than their backing string, and the ascending order of escape decoding.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::string_literals;

TEST(TextCut, AfterBeforeAndTheirFallbacks) {
  struct Case {
    const char* op;
    std::string text, marker, want;
  };
  // Ops ending in Or get an empty fallback, so a missing or empty marker gives "" where the plain
  // form returns the text untouched and untrimmed.
  const std::vector<Case> cases = {
      {"after", "abc", "x", "abc"},
      {"afterOr", "abc", "x", ""},
      {"after", "key: value ", ":", "value"},
      {"after", "  padded  ", "x", "  padded  "},  // missing marker: untouched
      {"after", "abc:", ":", ""},                  // marker at the end
      {"after", "a\x01\t b", "a", "b"},            // control characters are trimmed
      {"after", "a=1 a=2", "a=", "1 a=2"},         // first occurrence
      {"after", "abc", "", "abc"},                 // an empty marker never occurs
      {"afterOr", "abc", "", ""},
      {"before", " a|b", "|", "a"},
      {"before", "  no marker  ", "|", "  no marker  "},
      {"before", "|abc", "|", ""},  // marker at the start
      {"beforeOr", "abc", "x", ""},
      {"beforeOr", "x=1;y=2;", ";", "x=1"},
      {"after", "ABC", "b", "ABC"},  // case-sensitive
  };
  for (const auto& c : cases) {
    std::string op = c.op;
    std::string_view got = op == "after"     ? TextAfter(c.text, c.marker)
                           : op == "afterOr" ? TextAfterOr(c.text, c.marker, "")
                           : op == "before"  ? TextBefore(c.text, c.marker)
                                             : TextBeforeOr(c.text, c.marker, "");
    EXPECT_EQ(got, c.want) << op << "(" << c.text << ", " << c.marker << ")";
  }
  EXPECT_EQ(TextAfterOr("abc", "x", "fb"), "fb");
  EXPECT_EQ(TextBeforeOr("abc", "x", "fb"), "fb");
}

TEST(TextCut, LoopWithOrFallbackEnds) {
  // The extractors' loop shape: advance with TextAfterOr until it yields nothing.
  std::string_view page = "<a>1</a><a>2</a><a>3</a>";
  std::vector<std::string> found;
  // Each step cuts past the next "<a>"; after the third the marker is absent, the Or fallback is
  // empty and the loop stops.
  for (std::string_view rest = TextAfterOr(page, "<a>", ""); !rest.empty();
       rest = TextAfterOr(rest, "<a>", ""))
    found.emplace_back(TextBeforeOr(rest, "</a>", ""));
  EXPECT_EQ(found, (std::vector<std::string>{"1", "2", "3"}));
}

// Straight from the definition: find the first occurrence, replace, search from the start again.
std::string ReplaceAllByDefinition(std::string text, const std::string& find, const std::string& repl) {
  // An empty find would be found at index 0 forever, so the text is returned unchanged, as
  // ReplaceAll does.
  if (find.empty()) return text;
  // Each search restarts at index 0, so a replacement that re-forms an occurrence is replaced
  // again: "aab" with ab->ba becomes "aba", then "baa".
  for (std::size_t at; (at = text.find(find)) != std::string::npos;) text.replace(at, find.size(), repl);
  return text;
}

TEST(ReplaceAll, Cases) {
  struct Case {
    std::string text, find, repl, want;
  };
  const std::vector<Case> cases = {
      {"&amp;amp;", "&amp;", "&", "&"},
      {"a_b_c", "_", " ", "a b c"},
      {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
      {"aaaa", "aa", "a", "a"},
      {"xabcabcy", "abc", "", "xy"},
      {"aab", "ab", "ba", "baa"},          // replacement re-forms an occurrence to its left
      {"a%25%2541", "%25", "%", "a%%41"},  // %25%2541 -> %%2541 -> %%41
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.repl), ReplaceAllByDefinition(c.text, c.find, c.repl)) << c.text;
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.repl), c.want) << c.text;
  }
}

TEST(ReplaceAll, AgreesWithTheDefinitionOnRandomTexts) {
  // A fixed seed makes every run draw the same texts, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"ab", "b"},    {"ab", "ba"},   {"aa", "a"}, {"aba", "b"},
      {"&amp;", "&"}, {"abc", "cab"}, {"a", ""},   {"ba", "bb"}};
  for (std::size_t round = 0; round < 2000; ++round) {
    const auto& [find, repl] = pairs[round % pairs.size()];
    std::string text;
    const auto len = rng() % 24;
    // Characters are drawn from "abc&amp;", which holds 'a' twice, so "&amp;" and overlapping
    // finds like "aa" or "aba" form often.
    for (std::size_t i = 0; i < len; ++i) text.push_back("abc&amp;"[rng() % 8]);
    ASSERT_EQ(ReplaceAll(text, find, repl), ReplaceAllByDefinition(text, find, repl))
        << "text=" << text << " find=" << find << " repl=" << repl;
  }
}

// Because "aa" contains "a", ReplaceAll takes its single-pass branch: each original "a" becomes
// "aa" once, and the new characters are not searched again.
TEST(ReplaceAll, ReplacementContainingFindEnds) {
  // By the definition this never ends; each original occurrence is replaced once instead.
  EXPECT_EQ(ReplaceAll("a-a", "a", "aa"), "aa-aa");
}

TEST(TextClass, DigitsAndDurations) {
  EXPECT_FALSE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits("-1"));
  // Length does not matter here: IsDigits only checks characters, unlike WholeNumber, which
  // refuses values beyond 64 bits.
  EXPECT_TRUE(IsDigits(std::string(300, '7')));
  EXPECT_TRUE(IsDurationText("3:45"));
  EXPECT_FALSE(IsDurationText("3.45"));
  EXPECT_FALSE(IsDurationText(""));
  EXPECT_FALSE(IsDurationText("3:45 "));
}

TEST(TextClass, WholeNumbers) {
  const struct Case {
    const char* name;
    std::string text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"zero", "0", 0},
      {"leading zeros", "007", 7},
      {"largest", "9223372036854775807", INT64_MAX},
      {"overflow", "9223372036854775808", std::nullopt},
      {"empty", "", std::nullopt},
      {"minus", "-1", std::nullopt},
      {"plus", "+1", std::nullopt},
      {"blank before", " 1", std::nullopt},
      {"blank after", "1 ", std::nullopt},
      {"trailing letters", "12k", std::nullopt},
      {"fraction", "1.5", std::nullopt},
  };
  // INT64_MAX plus one makes from_chars report out of range, and the digits-only check rejects
  // signs and blanks before from_chars runs.
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(c.text), c.want) << c.name;
}

TEST(StripTags, Cases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<b>Song</b> name", "Song name"}, {"a > b", "a > b"}, {"x<y", "x"}, {" <i></i> ", "  "}, {"", ""}};
  // A '<' with no closing '>' drops the rest ("x<y" gives "x"), while a '>' outside a tag is kept.
  for (const auto& [in, want] : cases) EXPECT_EQ(StripTags(in), want) << in;
}

TEST(UrlCoding, Encode) {
  // Only ASCII letters, digits and '_' pass as they are; a space becomes '+', and '-' and '.' are
  // percent-encoded too.
  EXPECT_EQ(UrlEncode("A b_c-1.mp3"), "A+b_c%2D1%2Emp3");
  EXPECT_EQ(UrlEncode("\xC0~"), "%C0%7E");  // a code-page byte, not UTF-8
  EXPECT_EQ(UrlEncode(""), "");
}

TEST(UrlCoding, Decode) {
  // A bad escape still consumes two characters and yields code 0, decoding stops at the first
  // code-0 character, and lower-case hex digits decode.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%2Fb+c", "a/b c"},
      {"%2f", "/"},
      {"x%zzy", "x\0y"s},
      {"x%2zy", "x\0y"s},  // one bad digit spoils the byte, both are consumed
      {"ab\0cd"s, "ab"},   // stops at a character of code 0
      {"%C0", "\xC0"},
      // A "%" within the last two characters consumes what is there and yields code 0.
      {"ab%", "ab\0"s},
      {"ab%4", "ab\0"s},
      {"%", "\0"s},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(UrlDecode(in), want) << in;
}

TEST(UrlCoding, DecodeNeverReadsPastTheView) {
  // The view ends before "41"; a decoder reading past it would produce "A".
  std::string backing = "x%41";
  // With length 2, the "%" is at index 1 and 1+2 >= 2, so it yields code 0 and decoding ends;
  // length 3 takes the same branch because 3 >= 3.
  EXPECT_EQ(UrlDecode(std::string_view(backing.data(), 2)), "x\0"s);
  EXPECT_EQ(UrlDecode(std::string_view(backing.data(), 3)), "x\0"s);
}

TEST(UnescapeU00, Cases) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(http:\u00252F\u00252Fhost)", "http://host"},
      {R"(\u007E)", "~"},
      {R"(\u002f)", R"(\u002f)"},                // lower-case hex stays
      {R"(\u0020x\u007F)", R"(\u0020x\u007F)"},  // outside 33..126 stays
      {R"(a\u0026b\u003Dc)", "a&b=c"},
      {R"(\u00)", R"(\u00)"},
      {R"(\u005Cu0041)", R"(\u0041)"},  // '\' (92) is decoded after 'A' (65) had its pass
      {R"(\u00\u00341)", "A"},          // '4' (52) decoded first completes an escape of 'A'
      {"plain", "plain"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(UnescapeU00(in), want) << in;
}

TEST(SiteMatches, Cases) {
  struct Case {
    std::string name, address;
    bool want;
  };
  const std::vector<Case> cases = {
      {"tube", "http://web.tube.example/a", true},
      {"tube", "http://web.tube.example", true},
      {"tube", "http://tube.example/", true},
      {"tube", "http://cdn7.tube.example/x", true},
      {"tube", "http://web.mytube.example/", false},
      {"tube", "HTTP://WEB.TUBE.EXAMPLE/", false},
      {"tube", "https://tube.example/", false},
      {"tube", "http://tube.example:8080/", false},
      {"tube", "http://tube.co.example/", false},
      {"tube", "http://Web.Tube.Example/A", true},  // lower-cased once "http://" is found
      {"tube", "tube.example/path", true},          // no scheme: used as it stands
      {"tube", "http://other.example/?u=tube.example", false},
      {"music.yandex", "http://music.yandex.example/album", true},
      {"music.yandex", "http://a.music.yandex.example/", true},
      {"music.yandex", "http://video.yandex.example/", false},
      {"tube", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SiteMatches(c.name, c.address), c.want) << c.name << " " << c.address;
}

TEST(LowerCase, AsciiAndCyrillic) {
  EXPECT_EQ(LowerCase("Clip ABC"), "clip abc");
  EXPECT_EQ(LowerCase("ПЕСНЯ Ёлка Їжак Ґ"), "песня ёлка їжак ґ");
  EXPECT_EQ(LowerCase("песня"), "песня");
  EXPECT_EQ(LowerCase("\xD0"), "\xD0");  // a cut sequence stays
}

TEST(AsciiHelpers, FoldOnlyAsciiLettersAndTrimWhatTheyName) {
  EXPECT_EQ(AsciiLowerCase("Content-TYPE: Видео"), "content-type: Видео");
  EXPECT_TRUE(StartsWithNoCase("CONTENT-length: 5", "Content-Length:"));
  EXPECT_FALSE(StartsWithNoCase("Content", "Content-Length"));
  EXPECT_TRUE(Contains("abc", "") && Contains("abc", "bc") && !Contains("abc", "cb"));
  EXPECT_EQ(TrimmedSpaces(" \t a b \t "), "\t a b \t");
  EXPECT_EQ(TrimmedSpacesAndTabs(" \t a b \t\r\n"), "a b \t\r\n");
  EXPECT_EQ(TrimmedWhitespace(" \t a b \t\r\n"), "a b");
  EXPECT_EQ(TrimmedWhitespace(" \r\n"), "");
}

}  // namespace
}  // namespace korvane
