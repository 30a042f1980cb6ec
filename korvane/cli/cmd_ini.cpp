// korvane-cli ini FILE SECTION KEY [--set VALUE]: one value of an INI file (FINI.ini, cashN.ini,
// user.ini...) as the programs read it, printed as one UTF-8 line, or written as they write it.
// Exit 0 found or written, 1 no such key, 2 bad usage or an unreadable file, 3 a failed write.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/ini_file.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/command_table.h"
#include "korvane/cli/commands.h"

namespace korvane::cli {
namespace {

constexpr std::string_view kName = "ini";
constexpr OptionRule kOptions[] = {Option("set")};

}  // namespace

int CmdIni(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  const auto& words = options->Positional();
  if (words.size() != 3) return UsageError(kName, UsageOf(kName));
  const std::string& path = words[0];
  const std::string& section = words[1];
  const std::string& key = words[2];

  // The programs read a missing file as all defaults and create it at the first write; here a
  // missing file is only fine for a write. One that is there must be readable either way.
  std::error_code ec;
  const bool missing = std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found;
  if (!missing || !options->Has("set")) {
    if (!ReadInputFile(path, error)) return UsageError(kName, error);
  }

  IniFile ini(path);
  if (auto value = options->Value("set")) {
    if (!IniFile::WritableNames(section, key))
      return UsageError(kName,
                        "a section or key with a line break, blanks around it, \"]\" in the section or "
                        "\"=\" in the key (or a key starting with \";\" or \"[\") cannot be read back");
    if (!ini.WriteString(section, key, *value)) return Failure(kName, "cannot write " + path);
    return ExitDone;
  }
  auto value = ini.ReadValue(section, key);
  if (!value) return ExitNothing;
  *value += '\n';
  std::fwrite(value->data(), 1, value->size(), stdout);
  return ExitDone;
}

}  // namespace korvane::cli
