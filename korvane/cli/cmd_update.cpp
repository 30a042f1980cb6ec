// korvane-cli update: one self-update attempt as Korvane's start makes it, the questions
// answered by --yes (OK) or not (Cancel), the updater recorded instead of started.
#include <cstdio>
#include <random>
#include <string>

#include "common/ini_file.h"
#include "common/open_in_new_window.h"
#include "common/paths.h"
#include "common/time_stamp.h"
#include "common/ui_thread.h"
#include "common/user_store.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/rules/shell_values.h"
#include "korvane/transfer/download_file.h"
#include "korvane/update/self_update.h"

namespace korvane::cli {
namespace {

constexpr std::string_view kName = "update";
// --at fixes the clock for the attempt; --yes answers OK, and --no, or neither flag, answers
// Cancel.
constexpr OptionRule kOptions[] = {
    Option("page"),      Flag("yes"),
    Flag("no"),          Option("at").Whole(WholeRange{}, "a whole number of seconds"),
    Option("state-dir"),
};

// Flushed at once, so the steps appear in the order the attempt makes them even when output is
// piped.
void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// Stands in for the program's windows: each step is printed as a line, each question gets the
// fixed answer, and downloads and fetches finish before the call returns.
class PrintingHost : public update::UpdateHost {
 public:
  PrintingHost(std::int64_t now, bool yes, UserStore& store, std::string stateFolder)
      : now_(now), yes_(yes), store_(store), stateFolder_(std::move(stateFolder)) {}

  std::int64_t Now() override { return now_; }
  // Uniform over 1 to 99 inclusive, so 0 and 100 are never drawn.
  int DrawPercent() override { return std::uniform_int_distribution<int>(1, 99)(random_); }
  // The update question prints just "ask"; any other box prints its kind, caption and text,
  // escaped to fit on one line. Both return the --yes answer.
  bool Ask(const update::UpdateBox& box, bool updateQuestion) override {
    if (updateQuestion)
      Line("ask");
    else
      Line("message\t" + std::to_string(box.kind) + "\t" + update::EscapedLine(box.caption) + "\t" +
           update::EscapedLine(box.text));
    return yes_;
  }
  void OpenAddress(const std::string& address) override {
    // Handed over through data.dat; the launcher only records the window's start.
    RecordingLauncher nothingStarts;
    OpenInNewWindow(address, stateFolder_, ProgramFolder(), nothingStarts);
  }
  // The timer is only a flag here; CmdUpdate fires it once after the page is loaded.
  void StartUpdateTimer(int) override { timerRunning = true; }
  void StopUpdateTimer() override { timerRunning = false; }
  // Runs the download to its end on an inline UI thread, prints the result with the starting
  // offset, and calls done before returning.
  void StartDownload(const std::string& file, const std::string& address, std::int64_t offset,
                     std::int64_t total, std::function<void(int)> done) override {
    InlineUiThread ui;
    DownloadFile download(file, address, offset, total, ui, StoreDownloadProgress(store_));
    download.Run();
    Line("download\t" + std::to_string(download.Result()) + "\t" + std::to_string(offset));
    done(download.Result());
  }
  void Fetch(const std::string& address, std::size_t maxBytes,
             std::function<void(std::optional<std::string>)> done) override {
    done(update::FetchText(address, maxBytes));
  }
  // Prints the updater's path and reports success without running it.
  bool StartUpdater(const std::string& path) override {
    Line("start\t" + path);
    return true;
  }
  std::string CurrentPageAddress() override { return {}; }
  void CloseProgram() override {}
  void Deferred(std::int64_t seconds) override { Line("wait\t" + std::to_string(seconds)); }
  void Verified(bool ok) override { Line(std::string("verify\t") + (ok ? "ok" : "bad")); }
  void Unpacked(int files) override { Line("unpack\t" + std::to_string(files)); }
  // Only goes to stderr; the exit code comes from the attempt's outcome.
  void Failed(std::string_view why) override {
    std::fprintf(stderr, "korvane-cli update: %.*s\n", static_cast<int>(why.size()), why.data());
  }

  bool timerRunning = false;

 private:
  std::int64_t now_;
  bool yes_;
  UserStore& store_;
  std::string stateFolder_;
  // Seeded from random_device, so the drawn percent can differ from run to run.
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace

int CmdUpdate(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  if (!options->Positional().empty()) return UsageError(kName, "takes no file names");
  if (options->Has("yes") && options->Has("no"))
    return UsageError(kName, "--yes and --no exclude each other");
  // Without --at, the attempt uses the current local time as a seconds stamp.
  const std::int64_t now = options->Has("at") ? *options->Whole("at") : SecondsStamp(LocalNow());
  const auto stateFolder = StateDirOption(*options, error);
  if (!stateFolder) return UsageError(kName, error);

  UserStore store = UserStore::ForCurrentUser();
  // The version is stored for the current user before the attempt reads the store.
  WriteRegistryValue(store, "ver", rules::ProgramVersion);
  const IniFile settings(*stateFolder + "FINI.ini");

  // The settings page comes from the --page file, or is fetched from the address the settings
  // give, with its size capped.
  std::optional<std::string> markup;
  if (auto file = options->Value("page")) {
    markup = ReadInputFile(*file, error);
    if (!markup) return UsageError(kName, error);
  } else {
    const std::string address = update::SettingsPageAddress(settings);
    markup = update::FetchText(address, update::MaxSettingsPageBytes);
    if (!markup) return Failure(kName, "the settings page was not fetched: " + address);
  }
  const auto page = update::ReadSettingsPage(*markup);
  if (!page) return Failure(kName, "the page is not the settings page (no marker)");

  PrintingHost host(now, options->Has("yes"), store, *stateFolder);
  update::SelfUpdate attempt(store, update::UpdateFiles{*stateFolder}, rules::UpdateKey(settings), host);
  // The attempt needs PageLoaded first; if that started the update timer, one firing is simulated
  // straight after.
  attempt.PageLoaded(*page);
  if (host.timerRunning) attempt.UpdateTimerFired();
  // Only Started counts as done and only Failed as a failure; every other outcome exits with
  // ExitNothing.
  switch (attempt.Outcome()) {
    case update::UpdateOutcome::Started:
      return ExitDone;
    case update::UpdateOutcome::Failed:
      return ExitFailure;
    default:
      return ExitNothing;
  }
}

}  // namespace korvane::cli
