// korvane-cli capture: one capturing window without the window: the real monitor on a cache
// folder, real timers, copies into a folder, named after the links of a list file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cachesearch/signatures.h"
#include "common/ini_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/ui_thread.h"
#include "korvane/capture/traffic_capture.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/run_loop.h"
#include "korvane/links/pane_title.h"
#include "korvane/rules/browser_settings.h"

namespace korvane::cli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kName = "capture";

// --idle defaults to 10 seconds in Run; --take-over lets this run replace the window that holds
// ownership.
constexpr OptionRule kOptions[] = {
    Option("cache").Required(), Option("to").Required(), Option("links"),
    Flag("take-over"),          SecondsOption("idle"),   Option("state-dir"),
};

class RealTimers : public capture::CaptureTimers {
 public:
  // Starting a running timer schedules it again, one interval from now.
  void Start(capture::CaptureTimer t) override {
    due_[t] = Clock::now() + std::chrono::milliseconds(capture::IntervalMs(t));
  }
  void Stop(capture::CaptureTimer t) override { due_.erase(t); }
  bool IsRunning(capture::CaptureTimer t) const override { return due_.count(t) != 0; }
  // Fires the timers that are due, each again after its interval.
  void FireDue(capture::TrafficCapture& capture) {
    const auto now = Clock::now();
    std::vector<capture::CaptureTimer> due;
    // Due timers are collected first, because TimerFired can start or stop timers and change the
    // map.
    for (auto& [t, at] : due_)
      if (at <= now) due.push_back(t);
    for (auto t : due) {
      // A timer stopped by an earlier timer's TimerFired in this same round is skipped.
      if (!due_.count(t)) continue;
      // The next time is set before firing, so a Stop inside TimerFired removes it and a Start
      // resets it. Counting from now means missed intervals do not pile up.
      due_[t] = now + std::chrono::milliseconds(capture::IntervalMs(t));
      capture.TimerFired(t);
    }
  }
  // Gives the earliest due time, capped at `limit`; with no timers running it returns `limit`.
  Clock::time_point Next(Clock::time_point limit) const {
    for (auto& [t, at] : due_) limit = std::min(limit, at);
    return limit;
  }

 private:
  std::map<capture::CaptureTimer, Clock::time_point> due_;
};

class PrintedLines : public capture::CaptureReport {
 public:
  // The copied flag alone decides whether Run exits 0.
  void Copied(const std::string& s, const std::string& d, std::int64_t n) override {
    copied = true;
    Line("copy\t" + s + "\t" + d + "\t" + std::to_string(n));
  }
  void Renamed(const std::string& a, const std::string& b) override { Line("rename\t" + a + "\t" + b); }
  void MovedAside(const std::string& a, const std::string& b) override { Line("aside\t" + a + "\t" + b); }
  void Deleted(const std::string& p) override { Line("delete\t" + p); }
  void StoppedForOwner(std::int64_t owner) override {
    std::printf("stopped\t%lld\n", static_cast<long long>(owner));
    std::fflush(stdout);
  }
  void Failed(const std::string& message) override {
    std::fprintf(stderr, "korvane-cli capture: %s\n", message.c_str());
  }
  bool copied = false;
  // Set at construction and reset by every printed line; "stopped" and failures do not reset it.
  // The idle time is measured from this.
  Clock::time_point lastLine = Clock::now();

 private:
  void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    lastLine = Clock::now();
  }
};

// The list as "page" prints it: one record a line, its eight fields joined by TAB.
std::optional<std::vector<capture::CaptureLink>> ParseLinks(const std::string& text, std::string& error) {
  std::vector<capture::CaptureLink> out;
  std::string_view rest = text;
  int number = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline is still read.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    // CRLF line ends are accepted; empty lines are skipped but still counted in `number`.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      // When no TAB is left, tab - from wraps around and substr clamps it to the end of the line.
      // Every field is trimmed.
      fields.emplace_back(Trimmed(line.substr(from, tab - from)));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    // For example, a line with seven fields stops the whole parse with an error naming its line
    // number.
    if (fields.size() != 8) {
      error = "--links line " + std::to_string(number) + ": expected eight TAB-separated fields";
      return std::nullopt;
    }
    ShownRow row;
    row.Title = fields[0];
    // The title is built by PaneRowTitle from a row that has only Title set.
    out.push_back({PaneRowTitle(row), fields[1], fields[7], fields[4]});
  }
  return out;
}

int Run(const Options& options) {
  std::string error;
  // Lines name full paths.
  const auto full = [](const std::string& p) {
    // This overload of absolute() throws on failure; CmdCapture turns that into a Failure exit.
    return std::filesystem::absolute(p).lexically_normal().string();
  };
  const std::string cache = full(*options.Value("cache")), to = full(*options.Value("to"));
  if (!IsFolderPath(cache)) return UsageError(kName, "no such folder: " + cache);
  if (!IsFolderPath(to)) return UsageError(kName, "no such folder: " + to);
  std::vector<capture::CaptureLink> links;
  if (auto path = options.Value("links")) {
    auto text = ReadInputFile(*path, error);
    if (!text) return UsageError(kName, error);
    auto parsed = ParseLinks(*text, error);
    if (!parsed) return UsageError(kName, error);
    links = std::move(*parsed);
  }
  auto stateDir = StateDirOption(options, error);
  if (!stateDir) return UsageError(kName, error);
  auto loaded = cachesearch::LoadSignatureList(ProgramFolder() + "sgn.txt");
  if (!loaded) return UsageError(kName, loaded.error());
  cachesearch::SignatureList signatures = std::move(*loaded);

  IniFile fini(*stateDir + "FINI.ini");
  QueuedUiThread ui;
  RealTimers timers;
  PrintedLines lines;
  // The owner id is built from this process's id.
  const std::int64_t me = capture::CaptureOwnerId(::getpid(), 1);
  // Both lambdas hold `fini` by reference; it is declared before `capture` and so outlives it.
  capture::CaptureOwnerStore owner{[&fini] { return rules::CaptureOwner(fini); },
                                   [&fini](std::int64_t id) { return rules::SetCaptureOwner(fini, id); }, fini.Path()};
  // `links` is captured by reference and outlives `capture` for the same reason.
  capture::TrafficCapture capture(
      ui, timers, std::move(owner), std::move(signatures), me, [&] { return links; }, lines);

  // If PrepareStart returns true and --take-over is absent, the run exits 1 without taking
  // ownership and names the stored owner.
  if (capture.PrepareStart() && !options.Has("take-over")) {
    std::fprintf(stderr, "korvane-cli capture: another window (%lld) captures; --take-over takes it over\n",
                 static_cast<long long>(capture.StoredOwner()));
    return ExitNothing;
  }
  // Set up before ownership is taken; the loop below checks StopRequested on every pass.
  StopOnSignals();
  capture.TakeOwnership();
  Result<void> started = capture.SetCacheFolder(cache);
  // The destination is set only if the cache folder was accepted.
  if (started) started = capture.SetDestination(to);
  if (!started) {
    // Ownership has already been taken, so WindowClosing runs on this error path too.
    capture.WindowClosing();
    return Failure(kName, started.error());
  }
  // With the default 10 seconds, a run whose last line printed at time t ends at t + 10 s unless
  // another line comes first.
  const auto quiet = std::chrono::seconds(options.WholeOr("idle", 10));
  while (!StopRequested()) {
    const auto end = lines.lastLine + quiet;
    if (Clock::now() >= end) break;
    timers.FireDue(capture);
    // The predicate is never true, so queued UI work runs until the next timer is due or the idle
    // end is reached, whichever comes first.
    ui.RunUntil([] { return false; }, SliceUntil(timers.Next(end)));
  }
  capture.WindowClosing();
  // Exit 0 only when at least one copy was reported; renames and deletes alone give ExitNothing.
  return lines.copied ? ExitDone : ExitNothing;
}

}  // namespace

int CmdCapture(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  if (!options->Positional().empty())
    return UsageError(kName, "unexpected argument " + options->Positional().front());
  // Any std::exception thrown from Run, such as a path error, becomes a Failure exit (3) with its
  // message.
  try {
    return Run(*options);
  } catch (const std::exception& e) {
    return Failure(kName, e.what());
  }
}

}  // namespace korvane::cli
