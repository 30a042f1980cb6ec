// korvane-cli download: the program's resumable download from the command line. Prints the
// result code (255 complete, 206 incomplete, 6 failed, 0 left unsettled) and exits 0 for 255,
// 1 for 206 (resumable with --offset), 3 for the others, 2 on bad usage.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/transfer/download_file.h"

namespace korvane::cli {
namespace {

constexpr const char* kName = "download";

bool Number(const std::string& s, std::int64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 0;
}

}  // namespace

int CmdDownload(int argc, char** argv) {
  std::vector<std::string> resolve, positional;
  std::string total, offset = "0";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string* target = nullptr;
    if (a == "--resolve" || a.rfind("--resolve=", 0) == 0)
      target = &resolve.emplace_back();
    else if (a == "--total" || a.rfind("--total=", 0) == 0)
      target = &total;
    else if (a == "--offset" || a.rfind("--offset=", 0) == 0)
      target = &offset;
    else if (a.rfind("--", 0) == 0)
      return UsageError(kName, "unknown option " + a);
    else {
      positional.push_back(a);
      continue;
    }
    if (auto eq = a.find('='); eq != std::string::npos)
      *target = a.substr(eq + 1);
    else if (i + 1 < argc)
      *target = argv[++i];
    else
      return UsageError(kName, a + " needs a value");
  }
  if (positional.size() != 2) return UsageError(kName, "needs ADDRESS and FILE");
  std::int64_t totalBytes = 0, offsetBytes = 0;
  if (total.empty() || !Number(total, totalBytes)) return UsageError(kName, "--total needs a byte count");
  if (!Number(offset, offsetBytes)) return UsageError(kName, "--offset needs a byte count");

  InlineUiThread ui;
  HttpOptions http;
  http.resolve = resolve;
  DownloadFile d(positional[1], positional[0], offsetBytes, totalBytes, ui, {}, http);
  d.Run();
  const int result = d.Result();
  std::printf("%d\n", result);
  if (result == DownloadComplete) return ExitDone;
  if (result == DownloadIncomplete) return ExitNothing;
  return ExitFailure;
}

}  // namespace korvane::cli
