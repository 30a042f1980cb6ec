#include "korvane/cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::cli {
namespace {

constexpr OptionRule kRules[] = {{"url", true, true}, {"title"}, {"verbose", false}};

struct Parsed {
  bool ok;
  std::string detail;  // the --title value when ok, else the error
};

Parsed ParseWords(std::vector<std::string> words) {
  words.insert(words.begin(), "page");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  std::string error;
  auto options = Options::Parse(static_cast<int>(argv.size()), argv.data(), kRules, error);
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
  };
  for (const auto& c : cases) {
    const Parsed p = ParseWords(c.words);
    EXPECT_EQ(p.ok, c.ok) << c.words.front();
    EXPECT_EQ(p.detail, c.detail);
  }
}

}  // namespace
}  // namespace korvane::cli
