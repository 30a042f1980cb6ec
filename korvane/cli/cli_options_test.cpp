/*
 * Tests the shared option parser against one fixed rule table. Each case in the first test builds
 * an argv with "page" as the command name, parses it, and compares either the --title value or the
 * exact error text. The second test reads repeated, whole-number and positional values back from a
 * single parse. The third checks the resolve-entry test on its own, including an IPv6 address
 * whose colons stay part of the address.
 */
#include "korvane/cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::cli {
namespace {

// The table holds a required option, a plain option, a flag, a repeated checked option, a range
// that allows a leading '-', and a seconds option starting at 1, so each expected error message
// below has a rule to come from.
constexpr OptionRule kRules[] = {
    Option("url").Required(),
    Option("title"),
    Flag("verbose"),
    kResolveOption,
    Option("mode").Whole(WholeRange{-1, 1}, "1, -1 or 0"),
    SecondsOption("seconds", 1),
};

struct Parsed {
  bool ok;
  std::string detail;  // the --title value when ok, else the error
};

// Parse skips argv[0], so "page" only fills that slot; the char pointers point into `words`, which
// lives until Parse has returned.
std::optional<Options> ParseWords(std::vector<std::string> words, std::string& error) {
  words.insert(words.begin(), "page");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return Options::Parse(static_cast<int>(argv.size()), argv.data(), kRules, error);
}

Parsed TitleOf(std::vector<std::string> words) {
  std::string error;
  auto options = ParseWords(std::move(words), error);
  if (!options) return {false, error};
  return {true, options->ValueOr("title", "<none>")};
}

TEST(CliOptions, ParsesValuesFlagsAndReportsMistakes) {
  struct Case {
    std::vector<std::string> words;
    bool ok;
    std::string detail;
  } cases[] = {
      {{"--url", "http://a/", "--title", "T"}, true, "T"},
      {{"--url=http://a/", "--title=a=b"}, true, "a=b"},
      {{"--title", "--url", "--url", "x"}, true, "--url"},  // a value may look like an option
      {{"--url", "x", "--verbose"}, true, "<none>"},
      {{"--title", "T"}, false, "option --url is required"},
      {{"--url"}, false, "option --url needs a value"},
      {{"--url", "a", "--url", "b"}, false, "option --url given twice"},
      {{"--url", "a", "--verbose=1"}, false, "option --verbose takes no value"},
      {{"--url", "a", "--colour", "red"}, false, "unknown option --colour"},
      {{"--url", "a", "--mode", "2"}, false, "--mode needs 1, -1 or 0, not '2'"},
      {{"--url", "a", "--mode", "+1"}, false, "--mode needs 1, -1 or 0, not '+1'"},
      {{"--url", "a", "--seconds", "0"}, false, "--seconds needs a whole number of seconds, not '0'"},
      {{"--url", "a", "--seconds", "-5"}, false, "--seconds needs a whole number of seconds, not '-5'"},
      {{"--url", "a", "--seconds", "99999999"},
       false,
       "--seconds needs a whole number of seconds, not '99999999'"},
  };
  // The detail is streamed into the ok check so a wrong verdict names its case.
  for (const auto& c : cases) {
    const Parsed p = TitleOf(c.words);
    EXPECT_EQ(p.ok, c.ok) << c.detail;
    EXPECT_EQ(p.detail, c.detail);
  }
}

TEST(CliOptions, RepeatedAndWholeNumberOptions) {
  std::string error;
  // The second --resolve uses the "=" form with an IPv6 address, so the value after the port still
  // holds colons.
  auto options = ParseWords({"--url", "a", "--resolve", "a.test:80:127.0.0.1", "--resolve=b.test:8080:::1",
                             "--mode", "-1", "--seconds=30", "word"},
                            error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->Values("resolve"), (std::vector<std::string>{"a.test:80:127.0.0.1", "b.test:8080:::1"}));
  EXPECT_EQ(options->Whole("mode"), -1);
  EXPECT_EQ(options->WholeOr("seconds", 10), 30);
  EXPECT_EQ(options->Positional(), std::vector<std::string>{"word"});
  EXPECT_TRUE(options->Values("title").empty());
  // --title is absent here, so WholeOr gives back the fallback 7.
  EXPECT_EQ(options->WholeOr("title", 7), 7);
}

TEST(CliOptions, ResolveEntries) {
  const struct Case {
    const char* entry;
    bool ok;
  } cases[] = {
      {"media.test:8080:127.0.0.1", true},
      {"media.test:443:::1", true},  // an IPv6 address keeps its colons
      {"nonsense", false},
      {"media.test:80", false},
      {":80:127.0.0.1", false},
      {"media.test::127.0.0.1", false},
      {"media.test:80:", false},
      {"media.test:http:127.0.0.1", false},
      {"media.test:0:127.0.0.1", false},
      {"media.test:65536:127.0.0.1", false},
  };
  // Ports 0 and 65536 are refused while 80, 443 and 8080 pass; a missing host, port or address is
  // refused as well.
  for (const auto& c : cases) EXPECT_EQ(IsResolveEntry(c.entry), c.ok) << c.entry;
}

}  // namespace
}  // namespace korvane::cli
