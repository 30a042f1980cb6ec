// korvane-cli cache list|find|save: a browser cache as Vantrel lists it and as Korvane's search
// by size finds and saves it. Sizes are body sizes: what a copy produces.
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
#include "cachesearch/find_by_size.h"
#include "cachesearch/signatures.h"
#include "common/paths.h"
#include "korvane/cli/commands.h"

namespace korvane::cli {
namespace {

using namespace cachesearch;

constexpr const char* kUsage =
    "usage: korvane-cli cache list (--browser N | --folder DIR) [--kinds LIST]\n"
    "                              [--size-mode M --size-limit BYTES] [--age-mode M --age-seconds S]\n"
    "       korvane-cli cache find (--browser N | --folder DIR) SIZE...\n"
    "       korvane-cli cache save (--browser N | --folder DIR) --size S --to FILE\n";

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
  std::optional<std::int64_t> sizeLimit, ageSeconds, saveSize;
  std::string to;
  std::vector<std::string> positional;
};

Options Parse(int argc, char** argv, bool allowPositional) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw UsageError{std::string(a) + " needs a value"};
      return argv[++i];
    };
    if (a == "--browser" || a == "--folder") {
      if (o.haveFolder) throw UsageError{"give one of --browser and --folder, once"};
      o.haveFolder = true;
      if (a == "--folder") {
        o.folder = std::string(value());
        std::error_code ec;
        if (!std::filesystem::is_directory(o.folder, ec)) throw UsageError{"no folder '" + o.folder + "'"};
      } else {
        std::int64_t kind = IntOption(a, value());
        if (kind < 0 || kind >= kBrowserKinds) throw UsageError{"--browser must be 0, 1, 2 or 3"};
        o.folder = CacheFolder(static_cast<int>(kind));
      }
    } else if (a == "--kinds") {
      o.kinds = std::string(value());
      if (o.kinds.empty()) throw UsageError{"--kinds needs a list such as \"mp3;flv;\" or \"*\""};
    } else if (a == "--size-mode") {
      o.sizeMode = ModeOption(a, value());
    } else if (a == "--size-limit") {
      o.sizeLimit = IntOption(a, value());
    } else if (a == "--age-mode") {
      o.ageMode = ModeOption(a, value());
    } else if (a == "--age-seconds") {
      o.ageSeconds = IntOption(a, value());
    } else if (a == "--size") {
      o.saveSize = IntOption(a, value());
      if (*o.saveSize < 0) throw UsageError{"--size must not be negative"};
    } else if (a == "--to") {
      o.to = std::string(value());
    } else if (a.starts_with("--") || !allowPositional) {
      throw UsageError{"unknown option '" + std::string(a) + "'"};
    } else {
      o.positional.emplace_back(a);
    }
  }
  if (!o.haveFolder) throw UsageError{"give --browser N or --folder DIR"};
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
  if (o.sizeMode.value_or(0) != 0 && !o.sizeLimit) throw UsageError{"--size-mode needs --size-limit"};
  if (o.ageMode.value_or(0) != 0 && !o.ageSeconds) throw UsageError{"--age-mode needs --age-seconds"};
  CacheFilter f;
  f.folder = o.folder;
  f.sizeMode = o.sizeMode.value_or(0);
  f.sizeLimit = f.sizeMode != 0 ? o.sizeLimit.value_or(0) : 0;
  f.ageMode = o.ageMode.value_or(0);
  f.ageSeconds = f.ageMode != 0 ? o.ageSeconds.value_or(0) : 2147483647000000LL;
  f.kinds = o.kinds;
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

}  // namespace

int CmdCache(int argc, char** argv) {
  std::string_view sub = argc >= 2 ? argv[1] : "";
  try {
    if (sub == "list") return List(argc, argv);
    if (sub == "find") return Find(argc, argv);
    if (sub == "save") return Save(argc, argv);
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "korvane-cli cache %s: %s\n%s", std::string(sub).c_str(), e.message.c_str(), kUsage);
    return 2;
  }
}

}  // namespace korvane::cli
