// korvane-cli slist [FILE]: the entries of the service list (default slist.ini beside the
// program), "GROUP<TAB>CAPTION<TAB>ADDRESS": GROUP 1 to 5 for the Go menu's submenus, "-" from
// the sixth group on; ADDRESS empty for an entry that does nothing. Exit 1 for a missing file.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/paths.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/command_table.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/program_start.h"
#include "korvane/rules/service_list.h"

namespace korvane::cli {
namespace {

constexpr std::string_view kName = "slist";
constexpr OptionRule kOptions[] = {Option("state-dir")};

}  // namespace

int CmdSlist(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  if (!StateDirOption(*options, error)) return UsageError(kName, error);
  const auto& words = options->Positional();
  if (words.size() > 1) return UsageError(kName, UsageOf(kName));
  RecordProgramStart();
  const std::string path = words.empty() ? ProgramFolder() + "slist.ini" : words[0];
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    std::fprintf(stderr, "korvane-cli slist: %s does not exist\n", path.c_str());
    return ExitNothing;
  }
  const auto text = ReadInputFile(path, error);
  if (!text) return UsageError(kName, error);
  for (const auto& entry : rules::ParseServiceList(*text)) {
    const std::string group = entry.group < rules::kServiceMenuGroups ? std::to_string(entry.group + 1) : "-";
    std::printf("%s\t%s\t%s\n", group.c_str(), entry.caption.c_str(),
                entry.Inert() ? "" : entry.address.c_str());
  }
  return ExitDone;
}

}  // namespace korvane::cli
