#include "korvane/cli/cli_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/paths.h"

namespace korvane::cli {

namespace {

const OptionRule* Find(std::span<const OptionRule> rules, std::string_view name) {
  for (const auto& s : rules)
    if (s.name == name) return &s;
  return nullptr;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::optional<Options> Options::Parse(int argc, char** argv, std::span<const OptionRule> rules,
                                      std::string& error) {
  Options out;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word.substr(0, 2) != "--" || word == "--") {
      out.positional_.emplace_back(word);
      continue;
    }
    std::string_view name = word.substr(2);
    std::optional<std::string_view> inlineValue;
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const OptionRule* rule = Find(rules, name);
    if (!rule) {
      error = "unknown option --" + std::string(name);
      return std::nullopt;
    }
    if (out.Has(name)) {
      error = "option --" + std::string(name) + " given twice";
      return std::nullopt;
    }
    std::string value;
    if (rule->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        error = "option --" + std::string(name) + " needs a value";
        return std::nullopt;
      }
    } else if (inlineValue) {
      error = "option --" + std::string(name) + " takes no value";
      return std::nullopt;
    }
    out.values_.emplace(std::string(name), std::move(value));
  }
  for (const auto& s : rules) {
    if (s.required && !out.Has(s.name)) {
      error = "option --" + std::string(s.name) + " is required";
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> Options::Value(std::string_view name) const {
  auto it = values_.find(std::string(name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Options::ValueOr(std::string_view name, std::string_view fallback) const {
  auto v = Value(name);
  return v ? *v : std::string(fallback);
}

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
  if (in.bad()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return std::move(content).str();
}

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
