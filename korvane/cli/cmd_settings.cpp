// korvane-cli choose TAG: the service chooser's OK with button TAG (0-6) checked.
// korvane-cli settings [--home T] [--video T] [--audio T]: the settings window's OK, each option
// typed into its field (the others keep what the window fills in).
// Both write FINI.ini in the state folder and print "home<TAB>A", "video<TAB>A", "audio<TAB>A"
// (navigation form).
#include <cstdio>
#include <string>

#include "common/ini_file.h"
#include "common/text.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/command_table.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/program_start.h"
#include "korvane/rules/address_aliases.h"
#include "korvane/rules/settings_choices.h"

namespace korvane::cli {
namespace {

constexpr OptionRule kChooseOptions[] = {Option("state-dir")};
constexpr OptionRule kSettingsOptions[] = {Option("home"), Option("video"), Option("audio"),
                                           Option("state-dir")};

int PrintPages(const rules::SearchPages& pages) {
  std::printf("home\t%s\nvideo\t%s\naudio\t%s\n", pages.home.c_str(), pages.video.c_str(),
              pages.audio.c_str());
  return ExitDone;
}

}  // namespace

int CmdChoose(int argc, char** argv) {
  constexpr std::string_view kName = "choose";
  std::string error;
  auto options = Options::Parse(argc, argv, kChooseOptions, error);
  if (!options) return UsageError(kName, error);
  const auto stateDir = StateDirOption(*options, error);
  if (!stateDir) return UsageError(kName, error);
  const auto& words = options->Positional();
  // One digit, as the chooser's buttons are tagged.
  const auto tag = words.size() == 1 && words[0].size() == 1 ? WholeNumber(words[0]) : std::nullopt;
  if (!tag || *tag >= rules::kChooserServices) return UsageError(kName, UsageOf(kName));
  RecordProgramStart();
  IniFile ini(*stateDir + "FINI.ini");
  return PrintPages(rules::ChooseService(ini, static_cast<int>(*tag)));
}

int CmdSettings(int argc, char** argv) {
  constexpr std::string_view kName = "settings";
  std::string error;
  auto options = Options::Parse(argc, argv, kSettingsOptions, error);
  if (!options) return UsageError(kName, error);
  const auto stateDir = StateDirOption(*options, error);
  if (!stateDir) return UsageError(kName, error);
  if (!options->Positional().empty()) return UsageError(kName, UsageOf(kName));
  RecordProgramStart();
  IniFile ini(*stateDir + "FINI.ini");
  const rules::SearchPages current = rules::ReadSearchPages(ini);
  // The window fills its fields with the display forms.
  const std::string home = options->ValueOr("home", rules::ToDisplayAddress(current.home));
  const std::string video = options->ValueOr("video", rules::ToDisplayAddress(current.video));
  const std::string audio = options->ValueOr("audio", rules::ToDisplayAddress(current.audio));
  return PrintPages(rules::ApplySettings(ini, current, home, video, audio));
}

}  // namespace korvane::cli
