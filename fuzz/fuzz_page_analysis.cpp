// Page text from anywhere on the web: the input is every page text of a completed page on
// each service's address, then goes through every extractor and secondary handler directly.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <algorithm>

#include "korvane/analysis/page_session.h"

namespace korvane {
namespace {

class Secondary : public SecondaryDocuments {
 public:
  std::vector<const SecondaryDocument*> documents;
  void Request(const SecondaryDocument& document, const std::string&) override {
    documents.push_back(&document);
  }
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
      "http://rutube.ru/tracks/1.html",
      "http://kino-live.org/film.html",
  };
  for (const char* label : {"vkontakte", "mail", "buffa", "youtube", "music.yandex", "vimeo", "vesti",
                            "twitvid", "weborama", "facebook"})
    out.push_back(std::string("http://www.") + label + ".ru/page?id=1");
  for (const Service* service : BuiltInServiceTables().documentWalkers)
    out.push_back("http://www." + std::string(service->label) + ".com/video/1");
  return out;
}

template <typename T>
void AddOnce(std::vector<const T*>& list, const T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Every marker row, the table's and those only a service's timer runs.
std::vector<const MarkerRow*> Rows() {
  const ServiceTables& tables = BuiltInServiceTables();
  std::vector<const MarkerRow*> out;
  for (const MarkerRow* row : tables.markerRows) AddOnce(out, row);
  for (const auto& table : {tables.siteTimers, tables.documentWalkers, tables.titleRules})
    for (const Service* service : table) {
      for (const MarkerRow* row : service->rows) AddOnce(out, row);
      AddOnce(out, service->timer.ownRow);
    }
  return out;
}

std::vector<const SecondaryDocument*> Documents() {
  std::vector<const SecondaryDocument*> out;
  for (const Service* service : BuiltInServiceTables().documentWalkers)
    for (const SecondaryDocument* document : service->documents) AddOnce(out, document);
  return out;
}

struct Run {
  SimulatedPageSession<Secondary> session;
  PageAnalysis& analysis = session.Analysis();
  SimClock& clock = session.Simulated();

  Run(const std::string& address, const std::string& text) {
    session.Open(address);
    session.KeepFilesIn(StateFolderOnce());
    analysis.FacebookVideoStart = true;  // as a window started for a Facebook video
    GivenPageTexts& page = session.Given();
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
// choice a text belongs to: the whole road of a completed page on one address, or one marker
// row's extractor, document walk or secondary document reader on its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane;
  static const std::vector<std::string> addresses = Addresses();
  static const std::vector<const MarkerRow*> rows = Rows();
  static const std::vector<const SecondaryDocument*> documents = Documents();
  if (size == 0) return 0;
  const ServiceTables& tables = BuiltInServiceTables();
  std::size_t choice = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  if (choice < addresses.size()) {
    Run run(addresses[choice], text);
    run.analysis.DocumentComplete(true);
    run.clock.RunUntilIdle(run.analysis, 100);
    for (const SecondaryDocument* document : run.session.Requests().documents)
      run.analysis.SecondaryDocumentComplete(*document, text);
    run.analysis.Sniffed = {text, text, text};
    run.analysis.TimerFired("MVTmr");
    run.analysis.Refresh();
    run.clock.RunUntilIdle(run.analysis, 100);
    return 0;
  }
  choice -= addresses.size();
  if (choice < rows.size()) {
    Run run(addresses[1], text);
    if (auto extract = rows[choice]->extract) Quietly([&] { extract(run.analysis, text); });
    return 0;
  }
  choice -= rows.size();
  if (choice < tables.documentWalkers.size()) {
    const Service& service = *tables.documentWalkers[choice];
    Run run("http://www." + std::string(service.label) + ".com/video/1", text);
    if (service.walk) Quietly([&] { service.walk(run.analysis); });
    return 0;
  }
  choice -= tables.documentWalkers.size();
  if (choice < documents.size()) {
    Run run(addresses[1], text);
    run.analysis.XmlRequestPage = run.analysis.CurrentPageAddress;
    if (auto read = documents[choice]->read) Quietly([&] { read(run.analysis, text); });
  }
  return 0;
}
