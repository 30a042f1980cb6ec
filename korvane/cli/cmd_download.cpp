// korvane-cli download: the program's resumable download from the command line. Prints the
// result code (255 complete, 206 incomplete, 6 failed, 0 left unsettled) and exits 0 for 255,
// 1 for 206 (resumable with --offset), 3 for the others, 2 on bad usage.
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

constexpr OptionRule kOptions[] = {
    kResolveOption,
    Option("total").Required().Whole(WholeRange{}, "a byte count"),
    Option("offset").Whole(WholeRange{}, "a byte count"),
};

}  // namespace

int CmdDownload(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  const auto& positional = options->Positional();
  if (positional.size() != 2) return UsageError(kName, "needs ADDRESS and FILE");

  InlineUiThread ui;
  HttpOptions http;
  http.resolve = options->Values("resolve");
  DownloadFile d(positional[1], positional[0], options->WholeOr("offset", 0), *options->Whole("total"), ui,
                 {}, http);
  d.Run();
  const int result = d.Result();
  std::printf("%d\n", result);
  if (result == DownloadComplete) return ExitDone;
  if (result == DownloadIncomplete) return ExitNothing;
  return ExitFailure;
}

}  // namespace korvane::cli
