/*
 * Turns command-line words into named option values checked against a table of rules, and gives
 * the commands shared helpers for reading typed values, printing errors with an exit code, reading
 * an input file whole and choosing the state folder. Options::Parse walks argv once. It checks
 * each --name against its OptionRule: whether it takes a value, may repeat, must be a whole number
 * in a range or pass a custom check. Only after all words does it check required options. The
 * accessors read the stored map afterwards; a repeated option keeps every value, and the
 * single-value readers return the last one.
 */
#include "korvane/cli/cli_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/paths.h"
#include "common/text.h"

namespace korvane::cli {

namespace {

// Linear search; when two rules share a name, the first one is used.
const OptionRule* Find(std::span<const OptionRule> rules, std::string_view name) {
  for (const auto& s : rules)
    if (s.name == name) return &s;
  return nullptr;
}

// An empty folder stays empty rather than becoming "/"; "a" becomes "a/" and "a/" is kept as it
// is.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A leading minus is split off only when the range allows negatives. With {1, 65535}, "-5" is
// passed to WholeNumber whole; with an open lower bound, "-5" parses as 5 and becomes -5. The
// result must then fall within both bounds.
std::optional<std::int64_t> WholeIn(std::string_view text, WholeRange range) {
  const bool negative = range.min < 0 && text.starts_with('-');
  auto v = WholeNumber(negative ? text.substr(1) : text);
  if (!v) return std::nullopt;
  const std::int64_t n = negative ? -*v : *v;
  if (n < range.min || n > range.max) return std::nullopt;
  return n;
}

// Both checks must pass, and a rule with neither accepts any value.
bool Acceptable(const OptionRule& rule, std::string_view value) {
  if (rule.whole && !WholeIn(value, *rule.whole)) return false;
  return !rule.accepts || rule.accepts(value);
}

}  // namespace

// Accepts "name:port:rest": a non-empty name, a port from 1 to 65535 and at least one character
// after the second colon. "h:80:x" passes; ":80:x", "h:0:x" and "h:80:" fail.
bool IsResolveEntry(std::string_view entry) {
  const auto c1 = entry.find(':');
  if (c1 == 0 || c1 == std::string_view::npos) return false;
  const auto c2 = entry.find(':', c1 + 1);
  if (c2 == std::string_view::npos || c2 + 1 >= entry.size()) return false;
  return WholeIn(entry.substr(c1 + 1, c2 - c1 - 1), {1, 65535}).has_value();
}

std::optional<Options> Options::Parse(int argc, char** argv, std::span<const OptionRule> rules,
                                      std::string& error) {
  Options out;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    // A bare "--" is kept as a positional word and does not end option parsing, so later --names
    // are still read as options.
    if (word.substr(0, 2) != "--" || word == "--") {
      out.positional_.emplace_back(word);
      continue;
    }
    std::string_view name = word.substr(2);
    std::optional<std::string_view> inlineValue;
    // "--name=value" splits at the first '=', so the value may itself contain '='.
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionRule* rule = Find(rules, name);
    if (!rule) {
      error = "unknown option --" + std::string(name);
      return std::nullopt;
    }
    // Checked before any value is read, so a second non-repeating option is reported as given
    // twice even if its value is bad.
    if (out.Has(name) && !rule->repeated) {
      error = "option --" + std::string(name) + " given twice";
      return std::nullopt;
    }
    std::string value;
    if (rule->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < argc) {
        // The next word is taken as the value even when it starts with "--".
        value = argv[++i];
      } else {
        error = "option --" + std::string(name) + " needs a value";
        return std::nullopt;
      }
      if (!Acceptable(*rule, value)) {
        error = "--" + std::string(name) + " needs " + std::string(rule->meaning) + ", not '" + value + "'";
        return std::nullopt;
      }
    } else if (inlineValue) {
      error = "option --" + std::string(name) + " takes no value";
      return std::nullopt;
    }
    // An option without a value stores an empty string, so Has() sees it and Values() counts each
    // time it was given.
    out.values_[std::string(name)].push_back(std::move(value));
  }
  // Required options are checked only after all words, so they may appear in any order.
  for (const auto& s : rules) {
    if (s.required && !out.Has(s.name)) {
      error = "option --" + std::string(s.name) + " is required";
      return std::nullopt;
    }
  }
  return out;
}

bool Options::Has(std::string_view name) const { return values_.find(name) != values_.end(); }

std::optional<std::string> Options::Value(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  // For a repeated option the last value wins here; Values() returns all of them in order.
  return it->second.back();
}

std::string Options::ValueOr(std::string_view name, std::string_view fallback) const {
  auto v = Value(name);
  return v ? *v : std::string(fallback);
}

std::vector<std::string> Options::Values(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

std::optional<std::int64_t> Options::Whole(std::string_view name) const {
  auto v = Value(name);
  if (!v) return std::nullopt;
  // The range is opened down to the smallest int64 so a leading minus is honoured; a value that
  // does not parse gives nullopt, and WholeOr then falls back.
  return WholeIn(*v, WholeRange{std::numeric_limits<std::int64_t>::min()});
}

std::int64_t Options::WholeOr(std::string_view name, std::int64_t fallback) const {
  return Whole(name).value_or(fallback);
}

// Same message format as Failure; the two differ only in the exit code they return.
int UsageError(std::string_view command, std::string_view message) {
  std::fprintf(stderr, "korvane-cli %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(message.size()), message.data());
  return ExitUsage;
}

int Failure(std::string_view command, std::string_view message) {
  std::fprintf(stderr, "korvane-cli %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(message.size()), message.data());
  return ExitFailure;
}

std::optional<std::string> ReadInputFile(const std::string& path, std::string& error) {
  std::error_code ec;
  // A folder is rejected before opening so the message says why, instead of depending on how the
  // stream treats a directory.
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read " + path + ": is a folder";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  // bad() catches a read error after a successful open; an empty file gives an empty string, not
  // an error.
  if (in.bad()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return std::move(content).str();
}

// A --state-dir that is empty or not an existing folder is an error, not a fallback. Without the
// option, the state folder is derived from the program's folder. The result always ends in a
// slash.
std::optional<std::string> StateDirOption(const Options& options, std::string& error) {
  if (auto dir = options.Value("state-dir")) {
    std::error_code ec;
    if (dir->empty() || !std::filesystem::is_directory(*dir, ec)) {
      error = "--state-dir " + *dir + " is not a folder";
      return std::nullopt;
    }
    return WithSlash(*dir);
  }
  return StateFolder(ProgramFolder());
}

}  // namespace korvane::cli
