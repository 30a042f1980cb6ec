// korvane-cli probe: probes addresses through the program's own batches, probe threads and
// probe cache, and prints one line per address in input order:
// ADDRESS <TAB> FINAL <TAB> SIZE <TAB> KIND, FINAL "-" when the address answered itself.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/paths.h"
#include "common/ui_thread.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/links/link_list.h"
#include "korvane/transfer/prober.h"

namespace korvane::cli {
namespace {

constexpr const char* kName = "probe";

constexpr OptionRule kOptions[] = {kResolveOption, Option("cacert")};

class CliView : public LinkListView {
 public:
  void StartProbing(const std::vector<std::string>& unprobedLinks) override {
    if (prober) prober->Start(unprobedLinks);
  }
  Prober* prober = nullptr;
};

}  // namespace

int CmdProbe(int argc, char** argv) {
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  const auto& addresses = options->Positional();
  const std::string caFile = options->ValueOr("cacert", "");
  // A file libcurl cannot read would fail every https probe without saying why.
  if (options->Has("cacert") && !std::ifstream(caFile))
    return UsageError(kName, "cannot read --cacert " + caFile);
  if (addresses.empty()) return UsageError(kName, "no address given");

  const std::string folder = ProgramFolder();
  auto mim = ReadLines(folder + "mim.txt");
  auto sgn = ReadLines(folder + "sgn.txt");
  if (!mim) return Failure(kName, "cannot read " + folder + "mim.txt");
  if (!sgn) return Failure(kName, "cannot read " + folder + "sgn.txt");

  ProbeCache cache;
  ProbeGenerationCounter generation{1};
  QueuedUiThread ui;
  CliView view;
  LinkList list(cache, generation, view);
  LinkListProbeTarget target(list, view);
  ProbeSettings settings;
  settings.tables = {std::move(*mim), std::move(*sgn)};
  settings.http.resolve = options->Values("resolve");
  settings.http.caFile = caFile;
  Prober prober(target, generation, ui, std::move(settings));
  view.prober = &prober;

  // One record per distinct address; identical addresses share it.
  for (const auto& a : addresses) list.AddMediaLink("", "", a, "", "", "", "-", "", true);
  std::map<std::string, std::size_t> recordOf;
  for (std::size_t k = 0; k < list.PageLinks.RecordCount(); ++k)
    recordOf.emplace(list.PageLinks.Field(k, LinkField::Address), k);
  list.UpdateMemo(LinkListState::Filled);
  ui.RunUntil([&] { return prober.Idle(); }, std::chrono::hours(24));

  for (const auto& a : addresses) {
    auto it = recordOf.find(a);
    if (it == recordOf.end()) return Failure(kName, "address '" + a + "' was not listed");
    const std::size_t k = it->second;
    const std::string& alt = list.PageLinks.Field(k, LinkField::AltAddress);
    const std::string final = alt == "-" ? std::string("-") : list.PageLinks.Field(k, LinkField::Address);
    std::printf("%s\t%s\t%s\t%s\n", a.c_str(), final.c_str(),
                list.PageLinks.Field(k, LinkField::Size).c_str(),
                list.PageLinks.Field(k, LinkField::Kind).c_str());
  }
  return ExitDone;
}

}  // namespace korvane::cli
