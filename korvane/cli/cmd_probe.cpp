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

// Takes "--resolve X" / "--resolve=X" and "--cacert FILE" out of the arguments; the rest stays
// positional.
bool SplitResolve(int argc, char** argv, std::vector<std::string>& resolve, std::string& caFile,
                  std::vector<std::string>& rest, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--cacert" || a.rfind("--cacert=", 0) == 0) {
      if (a == "--cacert" && i + 1 >= argc) {
        error = "--cacert needs a file of PEM certificates";
        return false;
      }
      caFile = a == "--cacert" ? argv[++i] : a.substr(9);
      // A file libcurl cannot read would fail every https probe without saying why.
      if (!std::ifstream(caFile)) {
        error = "cannot read --cacert " + caFile;
        return false;
      }
      continue;
    }
    if (a == "--resolve") {
      if (i + 1 >= argc) {
        error = "--resolve needs HOST:PORT:ADDRESS";
        return false;
      }
      resolve.push_back(argv[++i]);
    } else if (a.rfind("--resolve=", 0) == 0) {
      resolve.push_back(a.substr(10));
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return false;
    } else {
      rest.push_back(a);
      continue;
    }
    const std::string& r = resolve.back();
    auto c1 = r.find(':');
    auto c2 = c1 == std::string::npos ? c1 : r.find(':', c1 + 1);
    if (c1 == 0 || c2 == std::string::npos || c2 == c1 + 1 || c2 + 1 >= r.size()) {
      error = "--resolve needs HOST:PORT:ADDRESS, not '" + r + "'";
      return false;
    }
  }
  return true;
}

class CliView : public LinkListView {
 public:
  void StartProbing(const std::vector<std::string>& unprobedLinks) override {
    if (prober) prober->Start(unprobedLinks);
  }
  Prober* prober = nullptr;
};

}  // namespace

int CmdProbe(int argc, char** argv) {
  std::vector<std::string> resolve, addresses;
  std::string caFile, error;
  if (!SplitResolve(argc, argv, resolve, caFile, addresses, error)) return UsageError(kName, error);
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
  settings.http.resolve = resolve;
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
