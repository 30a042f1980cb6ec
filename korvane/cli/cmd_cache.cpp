// korvane-cli cache list|find|save|grab|copy|clear: a browser cache as Vantrel lists, copies and
// clears it and as Korvane's search by size finds and saves it. Sizes are body sizes: what a
// copy produces.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cachesearch/cache_folder.h"
#include "cachesearch/cache_scan.h"
#include "cachesearch/copy_engine.h"
#include "cachesearch/file_size_text.h"
#include "cachesearch/filter_settings.h"
#include "cachesearch/find_by_size.h"
#include "cachesearch/save_names.h"
#include "cachesearch/signatures.h"
#include "common/ini_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/links_file.h"
#include "korvane/links/link_list.h"
#include "korvane/rules/browser_settings.h"

namespace korvane::cli {
namespace {

using namespace cachesearch;

constexpr const char* kUsage =
    "usage: korvane-cli cache list (--browser N | --folder DIR) [--kinds LIST]\n"
    "                              [--size-mode M --size-limit BYTES] [--age-mode M --age-seconds S]\n"
    "       korvane-cli cache find (--browser N | --folder DIR) SIZE...\n"
    "       korvane-cli cache list (--browser N | --folder DIR) --stt FILE\n"
    "       korvane-cli cache save (--browser N | --folder DIR) --size S --to FILE\n"
    "       korvane-cli cache grab (--browser N | --folder DIR) --links FILE [--focus ROW]\n"
    "                              (--to FILE | --into DIR) [--state-dir DIR]\n"
    "       korvane-cli cache copy (--to FILE | --into DIR) PATH...\n"
    "       korvane-cli cache clear (--browser N | --folder DIR)\n";

// Cleared by Ctrl+C so that a long walk or copy stops at its next check.
std::atomic<bool> g_running{true};
extern "C" void StopOnSignal(int) { g_running = false; }

struct UsageError {
  std::string message;
};

std::optional<std::int64_t> ParseInt(std::string_view text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::int64_t IntOption(std::string_view name, std::string_view text) {
  auto v = ParseInt(text);
  if (!v) throw UsageError{std::string(name) + " needs a whole number, not '" + std::string(text) + "'"};
  return *v;
}

int ModeOption(std::string_view name, std::string_view text) {
  std::int64_t m = IntOption(name, text);
  if (m < -1 || m > 1) throw UsageError{std::string(name) + " must be 1, -1 or 0"};
  return static_cast<int>(m);
}

struct Options {
  std::string folder;
  bool haveFolder = false;
  std::string kinds = "*";
  std::optional<int> sizeMode, ageMode;
  std::optional<std::int64_t> sizeLimit, ageSeconds, saveSize, focus;
  std::string to, into, links, stt, stateDir;
  bool filterGiven = false;  // any of the filter options of list
  std::vector<std::string> positional;
};

enum class FolderNeed { Existing, Any, None };

Options Parse(int argc, char** argv, bool allowPositional, FolderNeed need = FolderNeed::Existing) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw UsageError{std::string(a) + " needs a value"};
      return argv[++i];
    };
    if (a == "--browser" || a == "--folder") {
      if (o.haveFolder) throw UsageError{"give one of --browser and --folder, once"};
      if (need == FolderNeed::None) throw UsageError{"unknown option '" + std::string(a) + "'"};
      o.haveFolder = true;
      if (a == "--folder") {
        o.folder = std::string(value());
        std::error_code ec;
        if (need == FolderNeed::Existing && !std::filesystem::is_directory(o.folder, ec))
          throw UsageError{"no folder '" + o.folder + "'"};
      } else {
        std::int64_t kind = IntOption(a, value());
        if (kind < 0 || kind >= kBrowserKinds) throw UsageError{"--browser must be 0, 1, 2 or 3"};
        o.folder = CacheFolder(static_cast<int>(kind));
      }
    } else if (a == "--kinds") {
      o.filterGiven = true;
      o.kinds = std::string(value());
      if (o.kinds.empty()) throw UsageError{"--kinds needs a list such as \"mp3;flv;\" or \"*\""};
    } else if (a == "--size-mode") {
      o.filterGiven = true;
      o.sizeMode = ModeOption(a, value());
    } else if (a == "--size-limit") {
      o.filterGiven = true;
      o.sizeLimit = IntOption(a, value());
    } else if (a == "--age-mode") {
      o.filterGiven = true;
      o.ageMode = ModeOption(a, value());
    } else if (a == "--age-seconds") {
      o.filterGiven = true;
      o.ageSeconds = IntOption(a, value());
    } else if (a == "--size") {
      o.saveSize = IntOption(a, value());
      if (*o.saveSize < 0) throw UsageError{"--size must not be negative"};
    } else if (a == "--to") {
      o.to = std::string(value());
      if (o.to.empty()) throw UsageError{"--to needs a file name"};
    } else if (a == "--into") {
      o.into = std::string(value());
      std::error_code ec;
      if (!std::filesystem::is_directory(o.into, ec)) throw UsageError{"no folder '" + o.into + "'"};
    } else if (a == "--links") {
      o.links = std::string(value());
    } else if (a == "--focus") {
      o.focus = IntOption(a, value());
    } else if (a == "--stt") {
      o.stt = std::string(value());
    } else if (a == "--state-dir") {
      o.stateDir = std::string(value());
      std::error_code ec;
      if (!std::filesystem::is_directory(o.stateDir, ec))
        throw UsageError{"--state-dir " + o.stateDir + " is not a folder"};
    } else if (a.starts_with("--") || !allowPositional) {
      throw UsageError{"unknown option '" + std::string(a) + "'"};
    } else {
      o.positional.emplace_back(a);
    }
  }
  if (!o.haveFolder && need != FolderNeed::None) throw UsageError{"give --browser N or --folder DIR"};
  if (!o.to.empty() && !o.into.empty()) throw UsageError{"give one of --to and --into"};
  return o;
}

WalkControl Control() {
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  WalkControl c;
  c.running = &g_running;
  return c;
}

std::string LocalTime(Clock::time_point t) {
  std::time_t s = Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

int List(int argc, char** argv) {
  Options o = Parse(argc, argv, false);
  if (!o.stt.empty() && o.filterGiven) throw UsageError{"--stt replaces the filter options"};
  if (o.sizeMode.value_or(0) != 0 && !o.sizeLimit) throw UsageError{"--size-mode needs --size-limit"};
  if (o.ageMode.value_or(0) != 0 && !o.ageSeconds) throw UsageError{"--age-mode needs --age-seconds"};
  CacheFilter f;
  f.folder = o.folder;
  f.sizeMode = o.sizeMode.value_or(0);
  f.sizeLimit = f.sizeMode != 0 ? o.sizeLimit.value_or(0) : 0;
  f.ageMode = o.ageMode.value_or(0);
  f.ageSeconds = f.ageMode != 0 ? o.ageSeconds.value_or(0) : 2147483647000000LL;
  f.kinds = o.kinds;
  if (!o.stt.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.stt, ec) && std::filesystem::exists(o.stt, ec))
      throw UsageError{"--stt " + o.stt + " is not a file"};
    // As Vantrel starts: a fresh filter state, then the file's settings (a missing file reads
    // as the defaults). Only read: Vantrel writes it, this does not.
    CacheFilter derived;
    derived.folder = f.folder;
    DeriveFilter(ReadFilterSettings(korvane::IniFile(o.stt)), derived);
    f = derived;
  }
  f.reference = Clock::now();

  const std::string sgn = korvane::ProgramFolder() + "sgn.txt";
  SignatureList list;
  try {
    list = LoadSignatureList(sgn);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli cache list: %s\n", e.what());
    return 2;
  }
  std::vector<CacheEntry> rows;
  bool complete = ScanCache(f, list, Control(), [&](CacheEntry e) { rows.push_back(std::move(e)); });
  // As Vantrel shows the list after a scan: newest first.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CacheEntry& a, const CacheEntry& b) { return a.time > b.time; });
  const SizeUnits units;
  for (const CacheEntry& e : rows)
    std::printf("%s\t%s\t%s\t%s\t%lld\t%s\n", e.name.c_str(), LocalTime(e.time).c_str(), e.type.c_str(),
                FormatFileSize(e.size, units, ",").c_str(), static_cast<long long>(e.size), e.path.c_str());
  if (!complete) {
    std::fprintf(stderr, "korvane-cli cache list: stopped\n");
    return 1;
  }
  return 0;
}

int Find(int argc, char** argv) {
  Options o = Parse(argc, argv, true);
  if (o.positional.empty()) throw UsageError{"give at least one SIZE"};
  std::vector<SaveRow> rows;
  for (const std::string& s : o.positional) {
    auto v = ParseInt(s);
    if (!v || *v < 0) throw UsageError{"SIZE must be a byte count, not '" + s + "'"};
    rows.push_back({"", "", std::to_string(*v), ""});
  }
  std::vector<std::string> wanted = WantedSizesOf(rows, -1);
  std::vector<std::string> found = FindBySize(o.folder, wanted, Control());
  for (const std::string& entry : found) {
    FoundFile f = SplitFound(entry);
    std::printf("%s\t%s\n", f.size.c_str(), f.path.c_str());
  }
  return found.empty() ? 1 : 0;
}

int Save(int argc, char** argv) {
  Options o = Parse(argc, argv, false);
  if (!o.saveSize) throw UsageError{"give --size S"};
  if (o.to.empty()) throw UsageError{"give --to FILE"};
  const std::string size = std::to_string(*o.saveSize);
  // As Korvane's search: an unknown or zero size is never looked for.
  std::vector<std::string> wanted = WantedSizesOf({{"", "", size, ""}}, 0);
  WalkControl control = Control();
  std::vector<std::string> found = FindBySize(o.folder, wanted, control);
  if (found.empty()) {
    std::fprintf(stderr, "korvane-cli cache save: no file of %s bytes in %s\n", size.c_str(),
                 o.folder.c_str());
    return 1;
  }
  const FoundFile file = SplitFound(found.front());
  CopyResult r = CopyFileList(std::vector<std::string>{file.path}, {o.to}, *o.saveSize, control,
                              CopyNaming::Target, nullptr);
  if (r.status == CopyResult::Done) return 0;
  std::string why = r.status == CopyResult::Cancelled ? "cancelled" : r.error;
  // Only a regular file is ours to remove: a target like /dev/full must stay.
  std::error_code ec;
  if (!r.openTarget.empty() && std::filesystem::is_regular_file(r.openTarget, ec) &&
      std::filesystem::remove(r.openTarget, ec))
    why += "; the partial copy " + r.openTarget + " was removed";
  std::fprintf(stderr, "korvane-cli cache save: copying %s failed: %s\n", file.path.c_str(), why.c_str());
  return 3;
}

std::string FullPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

// Runs a copy list and prints one line per file copied; the exit code of grab and copy.
int RunCopy(const char* command, const CopyPlan& plan, const WalkControl& control) {
  CopyResult r = CopyFileList(plan.sources, plan.targets, plan.total, control, CopyNaming::Target, nullptr);
  for (std::size_t i = 0; i < r.filesCopied; ++i) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(r.written[i], ec);
    std::printf("%s\t%s\t%lld\n", plan.sources[i].c_str(), r.written[i].c_str(),
                static_cast<long long>(ec ? 0 : bytes));
  }
  std::fflush(stdout);
  if (r.status == CopyResult::Done) return 0;
  const std::string& source = plan.sources[r.filesCopied];
  if (r.status == CopyResult::Cancelled) {
    std::fprintf(stderr, "korvane-cli cache %s: copying %s stopped; the partial copy %s stays\n", command,
                 source.c_str(), r.openTarget.c_str());
    return 3;
  }
  std::fprintf(stderr, "korvane-cli cache %s: copying %s failed: %s\n", command, source.c_str(),
               r.error.c_str());
  return 3;
}

// The rows of a links file as the pane shows them (see PaneRowsOfLinksFile).
std::vector<SaveRow> PaneRows(const std::string& linksFile, bool removeIdentical) {
  std::vector<korvane::ShownRow> shown;
  try {
    shown = korvane::cli::PaneRowsOfLinksFile(linksFile, removeIdentical);
  } catch (const korvane::cli::LinksFileError& e) {
    throw UsageError{e.what()};
  }
  std::vector<SaveRow> rows;
  for (const korvane::ShownRow& r : shown) rows.push_back({r.Title, r.Info, r.Size, r.Kind});
  return rows;
}

int Grab(int argc, char** argv) {
  Options o = Parse(argc, argv, false);
  if (o.links.empty()) throw UsageError{"give --links FILE"};
  if (o.to.empty() && o.into.empty()) throw UsageError{"give --to FILE or --into DIR"};
  const std::string stateDir = o.stateDir.empty()
                                   ? korvane::StateFolder(korvane::ProgramFolder())
                                   : (o.stateDir.back() == '/' ? o.stateDir : o.stateDir + "/");
  const bool removeIdentical = rules::RemoveIdentical(korvane::IniFile(stateDir + "FINI.ini"));
  const std::vector<SaveRow> rows = PaneRows(o.links, removeIdentical);
  int focused = -1;
  if (o.focus) {
    if (*o.focus < 1 || *o.focus > static_cast<std::int64_t>(rows.size()))
      throw UsageError{"--focus must be a row of the list, 1 to " + std::to_string(rows.size())};
    focused = static_cast<int>(*o.focus - 1);
  }
  std::vector<std::string> wanted = WantedSizesOf(rows, focused);
  if (wanted.empty()) {
    std::fprintf(stderr, "korvane-cli cache grab: no link of a known size to look for\n");
    return 1;
  }
  const WalkControl control = Control();
  const std::vector<std::string> found = FindBySize(FullPath(o.folder), wanted, control);
  if (!g_running) {
    // A stopped search ends there: what it met so far is not copied.
    std::fprintf(stderr, "korvane-cli cache grab: stopped\n");
    return 1;
  }
  if (found.empty()) {
    std::fprintf(stderr, "korvane-cli cache grab: no file of a wanted size in %s\n", o.folder.c_str());
    return 1;
  }
  CopyPlan plan;
  if (found.size() == 1) {
    if (o.to.empty()) throw UsageError{"one file found: give --to FILE"};
    const FoundFile f = SplitFound(found.front());
    const auto proposal = KorvaneOneFile(f.size, rows);
    plan.sources = {f.path};
    plan.targets = {KorvaneChosenName(FullPath(o.to), proposal ? proposal->ext : std::string())};
    plan.total = WholeNumber(f.size).value_or(0);
  } else {
    if (o.into.empty()) throw UsageError{std::to_string(found.size()) + " files found: give --into DIR"};
    plan = KorvaneSeveralFiles(found, rows, FullPath(o.into));
  }
  return RunCopy("grab", plan, control);
}

int CopyPaths(int argc, char** argv) {
  Options o = Parse(argc, argv, true, FolderNeed::None);
  if (o.to.empty() && o.into.empty()) throw UsageError{"give --to FILE or --into DIR"};
  if (o.positional.empty()) throw UsageError{"give at least one PATH"};
  if (!o.to.empty() && o.positional.size() > 1)
    throw UsageError{"--to takes one PATH; use --into for several"};
  SignatureList signatures;
  try {
    signatures = LoadSignatureList(korvane::ProgramFolder() + "sgn.txt");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane-cli cache copy: %s; files keep their names\n", e.what());
  }
  // Every file is typed before anything is copied, so a wrong PATH copies nothing.
  CacheFilter everything;
  std::vector<ListedFile> files;
  for (const std::string& p : o.positional) {
    const std::string path = FullPath(p);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw UsageError{"no file '" + p + "'"};
    CacheEntry entry;
    ListingEntry listing;
    listing.name = std::filesystem::path(path).filename().string();
    if (!MakeCacheEntry(path, listing, everything, signatures, entry))
      throw UsageError{"cannot read '" + p + "'"};
    files.push_back({entry.path, entry.type, entry.size});
  }
  CopyPlan plan;
  if (!o.to.empty()) {
    plan.sources = {files.front().path};
    plan.targets = {VantrelChosenName(FullPath(o.to), files.front().type)};
    plan.total = files.front().size;
  } else {
    plan = VantrelSeveralFiles(files, FullPath(o.into));
  }
  return RunCopy("copy", plan, Control());
}

int Clear(int argc, char** argv) {
  Options o = Parse(argc, argv, false, FolderNeed::Any);
  if (o.folder.empty() || o.folder.front() != '/') {
    std::fprintf(stderr, "korvane-cli cache clear: refused: '%s' is not a full folder path\n",
                 o.folder.c_str());
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(o.folder, ec)) {
    std::fprintf(stderr, "korvane-cli cache clear: no folder '%s'\n", o.folder.c_str());
    return 1;
  }
  std::vector<std::string> kept;
  ClearCacheFolder(o.folder, Control(), &kept);
  for (const std::string& path : kept) std::printf("kept\t%s\n", path.c_str());
  return 0;
}

}  // namespace

int CmdCache(int argc, char** argv) {
  std::string_view sub = argc >= 2 ? argv[1] : "";
  try {
    if (sub == "list") return List(argc, argv);
    if (sub == "find") return Find(argc, argv);
    if (sub == "save") return Save(argc, argv);
    if (sub == "grab") return Grab(argc, argv);
    if (sub == "copy") return CopyPaths(argc, argv);
    if (sub == "clear") return Clear(argc, argv);
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "korvane-cli cache %s: %s\n%s", std::string(sub).c_str(), e.message.c_str(), kUsage);
    return 2;
  }
}

}  // namespace korvane::cli
