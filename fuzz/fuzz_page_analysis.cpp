// Page text from anywhere on the web: the input is every page text of a completed page on
// each service's address, then goes through every extractor and secondary handler directly.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "korvane/analysis/extractors.h"
#include "korvane/analysis/given_page_texts.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/analysis/sim_clock.h"

namespace korvane {
namespace {

class Secondary : public SecondaryDocuments {
 public:
  std::vector<int> tags;
  void Request(int tag, const std::string&) override { tags.push_back(tag); }
};

// Extractors keep files (cashN.ini) and flush them; memory-backed storage keeps that cheap.
std::string StateFolderOnce() {
  static const std::string folder = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "korvane-fuzz-XXXXXX").string();
    return mkdtemp(tmpl.data()) ? tmpl + "/" : std::string("./");
  }();
  return folder;
}

std::vector<std::string> Addresses() {
  std::vector<std::string> out = {
      "",
      "http://unnamed.example/page",
      "http://" + std::string(RutubeWebHost) + "/tracks/1.html",
      "http://" + std::string(KinoLiveWebHost) + "/film.html",
  };
  for (const char* label : {"vkontakte", "mail", "buffa", "youtube", "music.yandex", "vimeo", "vesti",
                            "twitvid", "weborama", "facebook"})
    out.push_back(std::string("http://www.") + label + ".ru/page?id=1");
  for (const auto& row : BuiltInExtractorTables().services)
    out.push_back("http://www." + std::string(row.label) + ".com/video/1");
  return out;
}

struct Run {
  ProbeCache cache;
  ProbeGenerationCounter generation{0};
  LinkListView pane;
  LinkList links{cache, generation, pane};
  GivenPageTexts page;
  SimClock clock;
  Secondary secondary;
  PageAnalysis analysis{links, page, clock, secondary, pane};

  Run(const std::string& address, const std::string& text) {
    analysis.CurrentPageAddress = address;
    analysis.CommandStateAddress = address;
    analysis.ProgramFolder = analysis.StateFolder = StateFolderOnce();
    analysis.FacebookVideoStart = true;  // as a window started for a Facebook video
    page.body = page.source = page.frames = page.title = text;
    page.divIds = DivIdsOf(text);
  }
};

template <typename Fn>
void Quietly(Fn&& fn) {
  try {
    fn();
  } catch (...) {
  }
}

}  // namespace
}  // namespace korvane

// The first byte chooses what runs, so each execution stays short and the fuzzer learns which
// choice a text belongs to: the whole road of a completed page on one address, or one extractor
// or secondary handler on its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  static const std::vector<std::string> addresses = Addresses();
  if (size == 0) return 0;
  const ExtractorTables& tables = BuiltInExtractorTables();
  std::size_t choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  if (choice < addresses.size()) {
    Run run(addresses[choice], text);
    run.analysis.DocumentComplete(true);
    run.clock.RunUntilIdle(run.analysis, 100);
    for (int tag : run.secondary.tags) run.analysis.SecondaryDocumentComplete(tag, text);
    run.analysis.Sniffed = {text, text, text};
    run.analysis.TimerFired("MVTmr");
    run.analysis.Refresh();
    run.clock.RunUntilIdle(run.analysis, 100);
    return 0;
  }
  choice -= addresses.size();
  if (choice < tables.siteCodes.size()) {
    Run run(addresses[1], text);
    if (auto extract = tables.siteCodes[choice].extract) Quietly([&] { extract(run.analysis, text); });
    return 0;
  }
  choice -= tables.siteCodes.size();
  if (choice < tables.services.size()) {
    const auto& row = tables.services[choice];
    Run run("http://www." + std::string(row.label) + ".com/video/1", text);
    if (row.extract) Quietly([&] { row.extract(run.analysis); });
    return 0;
  }
  choice -= tables.services.size();
  if (choice < tables.secondary.size()) {
    Run run(addresses[1], text);
    run.analysis.XmlRequestPage = run.analysis.CurrentPageAddress;
    if (auto handle = tables.secondary[choice].handle) Quietly([&] { handle(run.analysis, text); });
  }
  return 0;
}
