// korvane-cli watch DIR: the directory monitor's events as they are delivered, for a while.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/ui_thread.h"
#include "korvane/capture/directory_monitor.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/run_loop.h"

namespace korvane::cli {

namespace {

// The command name passed to every usage error and failure message.
constexpr std::string_view kName = "watch";

constexpr OptionRule kOptions[] = {
    Flag("subtree"),
    Option("filters"),
    SecondsOption("seconds"),
};

int Run(const Options& options) {
  using namespace capture;
  // Exactly one positional argument, which must name an existing folder.
  if (options.Positional().size() != 1) return UsageError(kName, "expected one folder to watch");
  const std::string folder = options.Positional().front();
  if (!IsFolderPath(folder)) return UsageError(kName, "no such folder: " + folder);

  // Without --filters the default set applies; a given list replaces it entirely, starting from no
  // filters.
  WatchFilters filters = kDefaultWatchFilters;
  if (auto list = options.Value("filters")) {
    filters = 0;
    std::string_view rest = *list;
    // Splits at commas and trims each item; empty items such as in "created,,deleted" are skipped,
    // so a list of only commas ends with an empty set.
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = Trimmed(rest.substr(0, comma));
      // When no comma is left, this item is the last and the loop ends.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (item.empty()) continue;
      auto filter = WatchFilterNamed(item);
      // An unknown name stops with a usage error before anything is watched.
      if (!filter) return UsageError(kName, "unknown filter " + std::string(item));
      filters |= *filter;
    }
    if (filters == 0) return UsageError(kName, "the filter set is empty");
  }
  // 10 seconds unless --seconds is given.
  const std::int64_t seconds = options.WholeOr("seconds", 10);

  // The monitor is built on this queue, which the loop below runs; its callbacks are handed to it
  // there.
  QueuedUiThread ui;
  DirectoryMonitor monitor(ui);
  if (auto set = monitor.SetPath(folder); !set) return Failure(kName, set.error());
  // Subtree and filters are set before Start.
  monitor.WatchSubtree = options.Has("subtree");
  monitor.Filters = filters;
  bool events = false;
  // Any delivered event sets the flag that picks the exit code; each line is flushed so a pipe
  // reader sees it at once, since piped stdout is otherwise fully buffered.
  auto print = [&](const char* what, const std::string& a, const std::string* b) {
    events = true;
    if (b)
      std::printf("%s\t%s\t%s\n", what, a.c_str(), b->c_str());
    else
      std::printf("%s\t%s\n", what, a.c_str());
    std::fflush(stdout);
  };
  monitor.OnCreated = [&](DirectoryMonitor&, const std::string& n) { print("created", n, nullptr); };
  monitor.OnDeleted = [&](DirectoryMonitor&, const std::string& n) { print("deleted", n, nullptr); };
  monitor.OnModified = [&](DirectoryMonitor&, const std::string& n) { print("modified", n, nullptr); };
  monitor.OnRenamed = [&](DirectoryMonitor&, const std::string& a, const std::string& b) {
    print("renamed", a, &b);
  };
  // Errors go to stderr and do not set the flag, so a run with only errors exits with ExitNothing.
  monitor.OnError = [&](DirectoryMonitor&, const std::string& message) {
    std::fprintf(stderr, "korvane-cli watch: %s\n", message.c_str());
  };
  if (auto started = monitor.Start(); !started) return Failure(kName, started.error());
  StopOnSignals();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The stop request and the deadline are rechecked after each slice; the never-true predicate
  // keeps each RunUntil going until its slice ends.
  while (!StopRequested() && std::chrono::steady_clock::now() < end)
    ui.RunUntil([] { return false; }, SliceUntil(end));
  monitor.Stop();  // delivers a batch already read
  // ExitDone if at least one event was printed, including any delivered by Stop.
  return events ? ExitDone : ExitNothing;
}

}  // namespace

// Bad options are usage errors; any exception thrown while running becomes a failure with its
// message instead of ending the process.
int CmdWatch(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  try {
    return Run(*options);
  } catch (const std::exception& e) {
    return Failure(kName, e.what());
  }
}

}  // namespace korvane::cli
