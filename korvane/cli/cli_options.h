#pragma once
// Option parsing shared by the korvane-cli commands: "--name value" or "--name=value", flags
// without a value, clear messages for anything else.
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

struct OptionRule {
  std::string_view name;  // without the leading "--"
  bool takesValue = true;
  bool required = false;
};

class Options {
 public:
  // Parses argv[1..argc-1] (argv[0] is the command's name). On error returns nothing and puts a
  // message into `error`. Words that do not start with "--" are kept as positional arguments.
  static std::optional<Options> Parse(int argc, char** argv, std::span<const OptionRule> rules,
                                      std::string& error);

  bool Has(std::string_view name) const { return values_.count(std::string(name)) != 0; }
  std::optional<std::string> Value(std::string_view name) const;
  std::string ValueOr(std::string_view name, std::string_view fallback) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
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
