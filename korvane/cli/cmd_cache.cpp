// korvane-cli cache list|find|save|grab|copy|clear: a browser cache as Vantrel lists, copies and
// clears it and as Korvane's search by size finds and saves it. Sizes are body sizes: what a
// copy produces.
#include <algorithm>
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
#include "korvane/cli/cli_options.h"
#include "korvane/cli/command_table.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/links_file.h"
#include "korvane/cli/stop_signals.h"
#include "korvane/links/link_list.h"
#include "korvane/rules/browser_settings.h"

namespace korvane::cli {
namespace {

using namespace cachesearch;

// A cache command's mistakes say what is wrong and show the command's usage.
int Refuse(std::string_view sub, const std::string& message) {
  // The cache usage text follows the specific message, so a refused subcommand always shows the
  // whole usage.
  std::fprintf(stderr, "korvane-cli cache %.*s: %s\n%s\n", static_cast<int>(sub.size()), sub.data(),
               message.c_str(), UsageOf("cache").c_str());
  return ExitUsage;
}

bool NotEmpty(std::string_view text) { return !text.empty(); }

// --browser is a whole number from 0 up to kBrowserKinds - 1; any other value is refused while
// parsing.
constexpr OptionRule kBrowser = Option("browser").Whole(WholeRange{0, kBrowserKinds - 1}, "0, 1, 2 or 3");
constexpr OptionRule kFolder = Option("folder");
constexpr OptionRule kTo = Option("to").Accepting(NotEmpty, "a file name");
constexpr OptionRule kInto = Option("into");
// Shared by --size-mode and --age-mode; 0 means that filter is off, and a non-zero mode needs its
// limit.
constexpr WholeRange kMode{-1, 1};

constexpr OptionRule kListOptions[] = {
    kBrowser,
    kFolder,
    Option("kinds").Accepting(NotEmpty, "a list such as \"mp3;flv;\" or \"*\""),
    Option("size-mode").Whole(kMode, "1, -1 or 0"),
    Option("size-limit").Whole(WholeRange{}, "a byte count"),
    Option("age-mode").Whole(kMode, "1, -1 or 0"),
    Option("age-seconds").Whole(WholeRange{}, "a whole number of seconds"),
    Option("stt"),
};
constexpr OptionRule kFindOptions[] = {kBrowser, kFolder};
constexpr OptionRule kSaveOptions[] = {kBrowser, kFolder, Option("size").Whole(WholeRange{}, "a byte count"),
                                       kTo};
// grab alone reads --state-dir, because it needs FINI.ini for the links pane's settings.
constexpr OptionRule kGrabOptions[] = {
    kBrowser, kFolder, Option("links"),    Option("focus").Whole(WholeRange{}, "a row number"),
    kTo,      kInto,   Option("state-dir")};
constexpr OptionRule kCopyOptions[] = {kTo, kInto};
constexpr OptionRule kClearOptions[] = {kBrowser, kFolder};

// The cache folder a command works on: given by --browser or --folder. Clear takes any path
// and says itself what is wrong with it.
enum class FolderNeed { Existing, Any, None };

// need None skips every check and gives an empty folder, which copy ignores.
std::optional<std::string> CacheFolderOption(const Options& o, FolderNeed need, std::string& error) {
  if (need == FolderNeed::None) return std::string();
  // True when both options are absent or both are present. Both present gives the "one of"
  // message; neither present asks for one.
  if (o.Has("browser") == o.Has("folder")) {
    error =
        o.Has("browser") ? "give one of --browser and --folder, once" : "give --browser N or --folder DIR";
    return std::nullopt;
  }
  // A browser kind maps straight to its folder and is not checked for existence here.
  if (auto kind = o.Whole("browser")) return CacheFolder(static_cast<int>(*kind));
  // Safe to dereference: exactly one of the two was given, and it was not --browser.
  std::string folder = *o.Value("folder");
  std::error_code ec;
  // Only Existing checks the disk, so clear gets the path as given and reports its own errors.
  if (need == FolderNeed::Existing && !std::filesystem::is_directory(folder, ec)) {
    error = "no folder '" + folder + "'";
    return std::nullopt;
  }
  return folder;
}

// Every walk shares the stop state from StopOnSignals through its running pointer.
WalkControl Control() {
  WalkControl c;
  c.running = &StopOnSignals();
  return c;
}

// 32 bytes hold the 19 characters of "YYYY-MM-DD HH:MM:SS" and the NUL; localtime_r writes into
// the local tm instead of shared storage.
std::string LocalTime(Clock::time_point t) {
  std::time_t s = Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

int List(const Options& o, const std::string& folder) {
  constexpr std::string_view kSub = "list";
  const auto stt = o.Value("stt");
  const bool filterGiven = o.Has("kinds") || o.Has("size-mode") || o.Has("size-limit") || o.Has("age-mode") ||
                           o.Has("age-seconds");
  // The checks run before any work, so a bad combination scans nothing.
  if (stt && filterGiven) return Refuse(kSub, "--stt replaces the filter options");
  if (o.WholeOr("size-mode", 0) != 0 && !o.Has("size-limit"))
    return Refuse(kSub, "--size-mode needs --size-limit");
  if (o.WholeOr("age-mode", 0) != 0 && !o.Has("age-seconds"))
    return Refuse(kSub, "--age-mode needs --age-seconds");
  CacheFilter f;
  f.folder = folder;
  f.sizeMode = static_cast<int>(o.WholeOr("size-mode", 0));
  // Without a mode, a stray --size-limit is ignored and the limit stays 0.
  f.sizeLimit = f.sizeMode != 0 ? o.WholeOr("size-limit", 0) : 0;
  f.ageMode = static_cast<int>(o.WholeOr("age-mode", 0));
  // With age-mode 0, any --age-seconds is ignored and the fixed constant is used.
  f.ageSeconds = f.ageMode != 0 ? o.WholeOr("age-seconds", 0) : 2147483647000000LL;
  f.kinds = o.ValueOr("kinds", "*");
  if (stt) {
    std::error_code ec;
    // Only a path that exists but is no regular file is refused; a missing file passes and reads
    // as the defaults.
    if (!std::filesystem::is_regular_file(*stt, ec) && std::filesystem::exists(*stt, ec))
      return Refuse(kSub, "--stt " + *stt + " is not a file");
    // As Vantrel starts: a fresh filter state, then the file's settings (a missing file reads
    // as the defaults). Only read: Vantrel writes it, this does not.
    CacheFilter derived;
    // The derived filter starts fresh, so the folder from --browser or --folder has to be carried
    // over.
    derived.folder = f.folder;
    DeriveFilter(ReadFilterSettings(korvane::IniFile(*stt)), derived);
    f = derived;
  }
  // Set after the --stt replacement, because `f = derived` would otherwise overwrite it.
  f.reference = Clock::now();

  // Without sgn.txt the list cannot type its entries, so this is a usage exit (2), unlike in copy.
  const std::string sgn = korvane::ProgramFolder() + "sgn.txt";
  auto loaded = LoadSignatureList(sgn);
  if (!loaded) {
    std::fprintf(stderr, "korvane-cli cache list: %s\n", loaded.error().c_str());
    return 2;
  }
  const SignatureList& list = *loaded;
  std::vector<CacheEntry> rows;
  // ScanCache returns false when the walk did not finish; rows found until then are still printed.
  bool complete = ScanCache(f, list, Control(), [&](CacheEntry e) { rows.push_back(std::move(e)); });
  // As Vantrel shows the list after a scan: newest first.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CacheEntry& a, const CacheEntry& b) { return a.time > b.time; });
  // Each row is TAB-separated: name, local time, type, size in units with "," as separator, exact
  // byte count, path.
  const SizeUnits units;
  for (const CacheEntry& e : rows)
    std::printf("%s\t%s\t%s\t%s\t%lld\t%s\n", e.name.c_str(), LocalTime(e.time).c_str(), e.type.c_str(),
                FormatFileSize(e.size, units, ",").c_str(), static_cast<long long>(e.size), e.path.c_str());
  // A stopped scan still prints its partial list, then exits 1 (ExitNothing).
  if (!complete) {
    std::fprintf(stderr, "korvane-cli cache list: stopped\n");
    return 1;
  }
  return 0;
}

int Find(const Options& o, const std::string& folder) {
  constexpr std::string_view kSub = "find";
  if (o.Positional().empty()) return Refuse(kSub, "give at least one SIZE");
  std::vector<SaveRow> rows;
  for (const std::string& s : o.Positional()) {
    auto v = korvane::WholeNumber(s);
    if (!v) return Refuse(kSub, "SIZE must be a byte count, not '" + s + "'");
    // Each SIZE becomes a row carrying only a size, so the same wanted-size logic as grab applies.
    rows.push_back({"", "", std::to_string(*v), ""});
  }
  // -1 is what grab passes when --focus is not given.
  std::vector<std::string> wanted = WantedSizesOf(rows, -1);
  std::vector<std::string> found = FindBySize(folder, wanted, Control());
  for (const std::string& entry : found) {
    FoundFile f = SplitFound(entry);
    std::printf("%s\t%s\n", f.size.c_str(), f.path.c_str());
  }
  // Finding nothing exits 1 (ExitNothing); the "found" lines go to stdout.
  return found.empty() ? 1 : 0;
}

int Save(const Options& o, const std::string& folder) {
  constexpr std::string_view kSub = "save";
  const auto saveSize = o.Whole("size");
  if (!saveSize) return Refuse(kSub, "give --size S");
  if (!o.Has("to")) return Refuse(kSub, "give --to FILE");
  const std::string to = *o.Value("to");
  const std::string size = std::to_string(*saveSize);
  // As Korvane's search: an unknown or zero size is never looked for.
  std::vector<std::string> wanted = WantedSizesOf({{"", "", size, ""}}, 0);
  WalkControl control = Control();
  std::vector<std::string> found = FindBySize(folder, wanted, control);
  if (found.empty()) {
    std::fprintf(stderr, "korvane-cli cache save: no file of %s bytes in %s\n", size.c_str(), folder.c_str());
    return 1;
  }
  // When several files match, only the first one found is copied.
  const FoundFile file = SplitFound(found.front());
  // The requested size is the copy's expected total.
  CopyResult r = CopyFileList(std::vector<std::string>{file.path}, {to}, *saveSize, control,
                              CopyNaming::Target, nullptr);
  if (r.status == CopyResult::Done) return 0;
  std::string why = r.status == CopyResult::Cancelled ? "cancelled" : r.error;
  // Only a regular file is ours to remove: a target like /dev/full must stay.
  std::error_code ec;
  // The note about the removed partial copy is added only when the removal actually succeeded.
  if (!r.openTarget.empty() && std::filesystem::is_regular_file(r.openTarget, ec) &&
      std::filesystem::remove(r.openTarget, ec))
    why += "; the partial copy " + r.openTarget + " was removed";
  std::fprintf(stderr, "korvane-cli cache save: copying %s failed: %s\n", file.path.c_str(), why.c_str());
  return 3;
}

std::string FullPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  // If absolute() fails, the path is kept as given.
  return ec ? path : full.lexically_normal().string();
}

// Runs a copy list and prints one line per file copied; the exit code of grab and copy.
int RunCopy(const char* command, const CopyPlan& plan, const WalkControl& control) {
  // written[i] belongs to sources[i] for each of the first filesCopied entries; a size that cannot
  // be read prints as 0.
  CopyResult r = CopyFileList(plan.sources, plan.targets, plan.total, control, CopyNaming::Target, nullptr);
  for (std::size_t i = 0; i < r.filesCopied; ++i) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(r.written[i], ec);
    std::printf("%s\t%s\t%lld\n", plan.sources[i].c_str(), r.written[i].c_str(),
                static_cast<long long>(ec ? 0 : bytes));
  }
  // stdout is flushed before any stderr message, so the copied lines come out before the error.
  std::fflush(stdout);
  if (r.status == CopyResult::Done) return 0;
  // filesCopied is the index of the file that was in progress when the copy ended.
  const std::string& source = plan.sources[r.filesCopied];
  // Unlike save, a stopped copy here leaves its partial target in place.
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
  const std::vector<korvane::ShownRow> shown = korvane::cli::PaneRowsOfLinksFile(linksFile, removeIdentical);
  std::vector<SaveRow> rows;
  for (const korvane::ShownRow& r : shown) rows.push_back({r.Title, r.Info, r.Size, r.Kind});
  return rows;
}

int Grab(const Options& o, const std::string& folder) {
  constexpr std::string_view kSub = "grab";
  const auto links = o.Value("links");
  // An empty value is refused as well, since --links carries no check of its own.
  if (!links || links->empty()) return Refuse(kSub, "give --links FILE");
  if (!o.Has("to") && !o.Has("into")) return Refuse(kSub, "give --to FILE or --into DIR");
  std::string error;
  const auto stateDir = StateDirOption(o, error);
  if (!stateDir) return Refuse(kSub, error);
  // Whether identical links are removed is read from the state folder's FINI.ini and shapes the
  // rows that sizes are taken from.
  const bool removeIdentical = rules::RemoveIdentical(korvane::IniFile(*stateDir + "FINI.ini"));
  std::vector<SaveRow> rows;
  try {
    rows = PaneRows(*links, removeIdentical);
  } catch (const korvane::cli::LinksFileError& e) {
    return Refuse(kSub, e.what());
  }
  int focused = -1;
  // --focus counts from 1. With 3 rows, --focus 3 gives index 2; 0 or 4 is refused.
  if (const auto focus = o.Whole("focus")) {
    if (*focus < 1 || *focus > static_cast<std::int64_t>(rows.size()))
      return Refuse(kSub, "--focus must be a row of the list, 1 to " + std::to_string(rows.size()));
    focused = static_cast<int>(*focus - 1);
  }
  std::vector<std::string> wanted = WantedSizesOf(rows, focused);
  if (wanted.empty()) {
    std::fprintf(stderr, "korvane-cli cache grab: no link of a known size to look for\n");
    return 1;
  }
  const WalkControl control = Control();
  // The folder is made full so that found paths, and the source column printed later, are full
  // paths.
  const std::vector<std::string> found = FindBySize(FullPath(folder), wanted, control);
  // Checked before the empty result, so an interrupted search reports "stopped" rather than "no
  // file".
  if (StopRequested()) {
    // A stopped search ends there: what it met so far is not copied.
    std::fprintf(stderr, "korvane-cli cache grab: stopped\n");
    return 1;
  }
  if (found.empty()) {
    std::fprintf(stderr, "korvane-cli cache grab: no file of a wanted size in %s\n", folder.c_str());
    return 1;
  }
  CopyPlan plan;
  // One file needs --to and several need --into; CmdCache has already refused giving both.
  if (found.size() == 1) {
    if (!o.Has("to")) return Refuse(kSub, "one file found: give --to FILE");
    const FoundFile f = SplitFound(found.front());
    const auto proposal = KorvaneOneFile(f.size, rows);
    plan.sources = {f.path};
    // The extension comes from the proposal for that size, or stays empty when there is none.
    plan.targets = {KorvaneChosenName(FullPath(*o.Value("to")), proposal ? proposal->ext : std::string())};
    // A size text that does not parse gives a total of 0.
    plan.total = korvane::WholeNumber(f.size).value_or(0);
  } else {
    if (!o.Has("into")) return Refuse(kSub, std::to_string(found.size()) + " files found: give --into DIR");
    plan = KorvaneSeveralFiles(found, rows, FullPath(*o.Value("into")));
  }
  return RunCopy("grab", plan, control);
}

// The folder argument is always empty here, because copy uses FolderNeed::None.
int CopyPaths(const Options& o, const std::string&) {
  constexpr std::string_view kSub = "copy";
  if (!o.Has("to") && !o.Has("into")) return Refuse(kSub, "give --to FILE or --into DIR");
  if (o.Positional().empty()) return Refuse(kSub, "give at least one PATH");
  if (o.Has("to") && o.Positional().size() > 1)
    return Refuse(kSub, "--to takes one PATH; use --into for several");
  // A missing sgn.txt is not fatal here: the signature list stays empty and files keep their
  // names.
  SignatureList signatures;
  if (auto loaded = LoadSignatureList(korvane::ProgramFolder() + "sgn.txt"))
    signatures = std::move(*loaded);
  else
    std::fprintf(stderr, "korvane-cli cache copy: %s; files keep their names\n", loaded.error().c_str());
  // Every file is typed before anything is copied, so a wrong PATH copies nothing.
  CacheFilter everything;
  std::vector<ListedFile> files;
  for (const std::string& p : o.Positional()) {
    const std::string path = FullPath(p);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Refuse(kSub, "no file '" + p + "'");
    CacheEntry entry;
    ListingEntry listing;
    // Only the file name is set on the listing; MakeCacheEntry works out the path, type and size.
    listing.name = std::filesystem::path(path).filename().string();
    if (!MakeCacheEntry(path, listing, everything, signatures, entry))
      return Refuse(kSub, "cannot read '" + p + "'");
    files.push_back({entry.path, entry.type, entry.size});
  }
  CopyPlan plan;
  // --to comes with exactly one PATH, as checked above.
  if (const auto to = o.Value("to")) {
    plan.sources = {files.front().path};
    plan.targets = {VantrelChosenName(FullPath(*to), files.front().type)};
    plan.total = files.front().size;
  } else {
    plan = VantrelSeveralFiles(files, FullPath(*o.Value("into")));
  }
  return RunCopy("copy", plan, Control());
}

int Clear(const Options&, const std::string& folder) {
  // A relative or empty path is refused with exit 2; a full path that names no folder exits 1.
  if (folder.empty() || folder.front() != '/') {
    std::fprintf(stderr, "korvane-cli cache clear: refused: '%s' is not a full folder path\n",
                 folder.c_str());
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "korvane-cli cache clear: no folder '%s'\n", folder.c_str());
    return 1;
  }
  std::vector<std::string> kept;
  // Files that were not removed are printed as "kept" lines; clear exits 0 either way.
  ClearCacheFolder(folder, Control(), &kept);
  for (const std::string& path : kept) std::printf("kept\t%s\n", path.c_str());
  return 0;
}

}  // namespace

// argv[1] names the subcommand. Passing argv + 1 to Parse puts that name in the argv[0] slot,
// which Parse skips.
int CmdCache(int argc, char** argv) {
  struct Subcommand {
    std::string_view name;
    int (*run)(const Options&, const std::string& folder);
    std::span<const OptionRule> options;
    FolderNeed folder;
    bool takesWords;  // SIZE... or PATH...
  };
  // Only find and copy accept positional words; clear accepts any path and checks it itself.
  static constexpr Subcommand kSubcommands[] = {
      {"list", List, kListOptions, FolderNeed::Existing, false},
      {"find", Find, kFindOptions, FolderNeed::Existing, true},
      {"save", Save, kSaveOptions, FolderNeed::Existing, false},
      {"grab", Grab, kGrabOptions, FolderNeed::Existing, false},
      {"copy", CopyPaths, kCopyOptions, FolderNeed::None, true},
      {"clear", Clear, kClearOptions, FolderNeed::Any, false},
  };
  const std::string_view name = argc >= 2 ? argv[1] : "";
  for (const auto& sub : kSubcommands) {
    if (sub.name != name) continue;
    std::string error;
    const auto options = Options::Parse(argc - 1, argv + 1, sub.options, error);
    if (!options) return Refuse(name, error);
    // Stray words are refused before any folder is touched.
    if (!sub.takesWords && !options->Positional().empty())
      return Refuse(name, "unexpected argument " + options->Positional().front());
    // This applies to every subcommand; only those whose rules have both --to and --into can
    // trigger it.
    if (options->Has("to") && options->Has("into")) return Refuse(name, "give one of --to and --into");
    if (const auto into = options->Value("into")) {
      std::error_code ec;
      // --into has to exist before any search or copy starts.
      if (!std::filesystem::is_directory(*into, ec)) return Refuse(name, "no folder '" + *into + "'");
    }
    const auto folder = CacheFolderOption(*options, sub.folder, error);
    if (!folder) return Refuse(name, error);
    return sub.run(*options, *folder);
  }
  // A missing or unknown subcommand prints just the usage.
  std::fprintf(stderr, "%s\n", UsageOf("cache").c_str());
  return ExitUsage;
}

}  // namespace korvane::cli
