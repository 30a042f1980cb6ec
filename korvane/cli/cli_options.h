#pragma once
// The one option parser of the korvane-cli commands: each command names its options in a table
// of rules; "--name value" or "--name=value", flags without a value, options given more than
// once, whole numbers and checked texts, and a clear message for anything else.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// Exit codes of every command.
inline constexpr int ExitDone = 0;
inline constexpr int ExitNothing = 1;  // done, but nothing found or not complete
inline constexpr int ExitUsage = 2;    // bad usage or unreadable input
inline constexpr int ExitFailure = 3;  // failure while working

struct WholeRange {
  std::int64_t min = 0;
  std::int64_t max = std::numeric_limits<std::int64_t>::max();
};

// One option of a command, written as Option("name") or Flag("name") with what else it needs:
// Option("total").Required().Whole({}, "a byte count").
struct OptionRule {
  std::string_view name;  // without the leading "--"
  bool takesValue = true;
  bool required = false;
  bool repeated = false;  // may be given more than once; Values() keeps them in order
  // A value refused by either check is the usage error "--NAME needs MEANING, not 'VALUE'".
  std::optional<WholeRange> whole;              // a whole number in this range (a '-' only when min < 0)
  bool (*accepts)(std::string_view) = nullptr;  // a text this accepts
  std::string_view meaning;

  constexpr OptionRule Required() const {
    OptionRule r = *this;
    r.required = true;
    return r;
  }
  constexpr OptionRule Repeated() const {
    OptionRule r = *this;
    r.repeated = true;
    return r;
  }
  constexpr OptionRule Whole(WholeRange range, std::string_view what) const {
    OptionRule r = *this;
    r.whole = range;
    r.meaning = what;
    return r;
  }
  constexpr OptionRule Accepting(bool (*check)(std::string_view), std::string_view what) const {
    OptionRule r = *this;
    r.accepts = check;
    r.meaning = what;
    return r;
  }
};

// An option that takes a value.
constexpr OptionRule Option(std::string_view name) {
  OptionRule r;
  r.name = name;
  return r;
}
// An option without a value.
constexpr OptionRule Flag(std::string_view name) {
  OptionRule r = Option(name);
  r.takesValue = false;
  return r;
}

// The longest run a command takes in seconds (about 115 days): far beyond any use, and far
// from the clock's overflow.
inline constexpr std::int64_t kMaxSeconds = 9999999;

// A run's length in seconds, from `min` up to kMaxSeconds.
constexpr OptionRule SecondsOption(std::string_view name, std::int64_t min = 0) {
  return Option(name).Whole({min, kMaxSeconds}, "a whole number of seconds");
}

// HOST:PORT:ADDRESS as libcurl's resolve list takes it: a host, a port number and an address
// (which may hold colons itself, as an IPv6 one does).
bool IsResolveEntry(std::string_view entry);
inline constexpr OptionRule kResolveOption =
    Option("resolve").Repeated().Accepting(IsResolveEntry, "HOST:PORT:ADDRESS");

class Options {
 public:
  // Parses argv[1..argc-1] (argv[0] is the command's name). On error returns nothing and puts a
  // message into `error`. Words that do not start with "--" are kept as positional arguments.
  static std::optional<Options> Parse(int argc, char** argv, std::span<const OptionRule> rules,
                                      std::string& error);

  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;  // the last one given
  std::string ValueOr(std::string_view name, std::string_view fallback) const;
  std::vector<std::string> Values(std::string_view name) const;  // all, in the order given
  // The value of a whole-number option (checked while parsing), or the fallback when absent.
  std::optional<std::int64_t> Whole(std::string_view name) const;
  std::int64_t WholeOr(std::string_view name, std::int64_t fallback) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> values_;
  std::vector<std::string> positional_;
};

// Prints "korvane-cli COMMAND: message" on stderr and returns ExitUsage.
int UsageError(std::string_view command, std::string_view message);
// Prints "korvane-cli COMMAND: message" on stderr and returns ExitFailure.
int Failure(std::string_view command, std::string_view message);

// The whole content of an input file; nothing (and a message in `error`) when it cannot be read.
std::optional<std::string> ReadInputFile(const std::string& path, std::string& error);

// The folder where the program's own files are read and written: --state-dir when given
// (a trailing "/" added; it must be an existing folder), else the program's state folder.
// Nothing, and a message in `error`, when --state-dir names no folder.
std::optional<std::string> StateDirOption(const Options& options, std::string& error);

}  // namespace korvane::cli
