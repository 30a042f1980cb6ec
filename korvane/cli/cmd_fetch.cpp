// korvane-cli fetch: what a click on a list entry does when no downloader is installed, without
// the engine: the row saved into the download folder under the window's name for it.
// Prints "saved<TAB>PATH<TAB>BYTES" (exit 0) or "failed<TAB>REASON" (exit 3); exit 2 on bad
// usage, an entry the list does not have, or a page-mark entry (a click opens that page).
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/ui_thread.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/links_file.h"
#include "korvane/links/media_link.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/transfer/download_file.h"
#include "korvane/transfer/download_naming.h"

namespace korvane::cli {
namespace {

constexpr const char* kName = "fetch";

int Failed(const std::string& reason) {
  std::printf("failed\t%s\n", reason.c_str());
  return ExitFailure;
}

}  // namespace

int CmdFetch(int argc, char** argv) {
  static constexpr OptionRule rules[] = {
      Option("links").Required(),
      Option("row").Required().Whole(WholeRange{}, "an entry number"),
      Option("into"),
      Option("state-dir"),
  };
  std::string error;
  auto options = Options::Parse(argc, argv, rules, error);
  if (!options) return UsageError(kName, error);
  if (!options->Positional().empty()) return UsageError(kName, "unexpected " + options->Positional().front());
  const std::int64_t entry = *options->Whole("row");
  const std::string rowText = std::to_string(entry);
  auto stateDir = StateDirOption(*options, error);
  if (!stateDir) return UsageError(kName, error);
  const IniFile fini(*stateDir + "FINI.ini");

  std::vector<ShownRow> rows;
  try {
    rows = PaneRowsOfLinksFile(*options->Value("links"), rules::RemoveIdentical(fini));
  } catch (const LinksFileError& e) {
    return UsageError(kName, e.what());
  }
  if (entry < 1 || static_cast<std::size_t>(entry) > rows.size())
    return UsageError(kName, "no entry " + rowText + " (the list shows " + std::to_string(rows.size()) + ")");
  const ShownRow& row = rows[static_cast<std::size_t>(entry - 1)];
  if (LinkMarkOf(row.AltAddress, row.Address) == LinkMark::Page)
    return UsageError(kName, "entry " + rowText + " marks a page, which a click opens");

  const Environment env = Environment::FromProcess();
  const std::string chosen =
      options->Has("into") ? *options->Value("into")
                           : DownloadFolder(rules::ChosenDownloadFolder(fini), env.home.value_or(""), env.xdgConfigHome.value_or(""));
  // Absolute, so the printed path names the file wherever the caller reads it.
  std::error_code ec;
  const std::string folder = std::filesystem::absolute(chosen, ec).lexically_normal().string();
  if (ec || chosen.empty()) return UsageError(kName, "no download folder");
  const auto reserved =
      ReserveDownloadTarget(folder, DownloadFileName(DownloadTitle(row), row.Kind, DownloadAddress(row)), {});
  if (!reserved) return Failed(reserved.error());
  const std::string& target = *reserved;
  const std::string part = target + std::string(PartialFileSuffix);

  // The list's size when the probe found one, else what the answer announces.
  std::int64_t total = 0;
  if (row.Size != UnknownSize) total = WholeNumber(row.Size).value_or(0);
  DownloadExtras extras;
  extras.totalFromAnswer = total == 0;
  if (StartsWithNoCase(row.PageAddress, "http://") || StartsWithNoCase(row.PageAddress, "https://"))
    extras.referrer = row.PageAddress;
  InlineUiThread ui;
  DownloadFile download(part, DownloadAddress(row), 0, total, ui, {}, {}, extras);
  download.Run();
  if (download.Result() != DownloadComplete) {
    // Nothing here retries, so a partial file would only be left behind.
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return Failed(download.FailureReason().empty() ? "not complete" : download.FailureReason());
  }
  if (auto completed = CompleteDownloadTarget(target); !completed) return Failed(completed.error());
  std::printf("saved\t%s\t%lld\n", target.c_str(), static_cast<long long>(FileSizeOrDefault(target, 0)));
  return ExitDone;
}

}  // namespace korvane::cli
