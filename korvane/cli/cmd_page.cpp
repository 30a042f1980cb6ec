// korvane-cli page: plays a page browser that has completed one address, runs the page's
// analysis and its timers to the end, and prints what the link list holds.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/maker_site.h"
#include "common/paths.h"
#include "korvane/analysis/page_session.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/cli/cli_options.h"
#include "korvane/cli/commands.h"
#include "korvane/cli/sniffed_file.h"
#include "korvane/links/link_list.h"
#include "korvane/links/pane_page.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/rules/interface_texts.h"
#include "korvane/rules/start_address.h"

namespace korvane::cli {

namespace {

constexpr std::string_view kName = "page";
constexpr std::size_t kMaxSteps = 100000;  // a page whose timers never settle is a failure

constexpr OptionRule kOptions[] = {
    Option("url").Required(), Option("title"),   Option("body"),      Option("source"), Option("frames"),
    Option("secondary"),      Option("sniffed"), Option("state-dir"), Option("pane"),
};

// The hidden secondary browser: a new request replaces the one still loading.
class QueuedSecondary : public SecondaryDocuments {
 public:
  struct Request_ {
    const SecondaryDocument* document;
    std::string address;
  };
  std::optional<Request_> pending;

  void Request(const SecondaryDocument& document, const std::string& address) override {
    std::fprintf(stderr, "request\t%d\t%s\n", document.reportedTag, address.c_str());
    pending = Request_{&document, address};
  }
};

void PrintLinks(const LinkStore& store) {
  const std::string out = TabSeparatedRecords(store);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

int Run(const Options& options) {
  std::string error;
  LinkListView pane;
  SimulatedPageSession<QueuedSecondary> session(pane);
  GivenPageTexts& page = session.Given();
  page.title = options.ValueOr("title", "");
  struct Input {
    std::string_view option;
    std::string* into;
  };
  std::string secondaryText;
  std::string sniffedText;
  const Input inputs[] = {{"body", &page.body},
                          {"source", &page.source},
                          {"frames", &page.frames},
                          {"secondary", &secondaryText},
                          {"sniffed", &sniffedText}};
  for (const auto& in : inputs) {
    if (auto path = options.Value(in.option)) {
      auto content = ReadInputFile(*path, error);
      if (!content) return UsageError(kName, error);
      *in.into = std::move(*content);
    }
  }
  std::vector<SniffedMedia> sniffed;
  if (options.Has("sniffed")) {
    auto parsed = ParseSniffed(sniffedText, error);
    if (!parsed) return UsageError(kName, error);
    sniffed = std::move(*parsed);
  }
  auto stateDir = StateDirOption(options, error);
  if (!stateDir) return UsageError(kName, error);
  page.divIds = DivIdsOf(page.body);

  LinkList& links = session.Links();
  IniFile ini(*stateDir + "FINI.ini");
  links.RemoveIdentical = rules::RemoveIdentical(ini);
  SimClock& clock = session.Simulated();
  QueuedSecondary& secondary = session.Requests();
  PageAnalysis& analysis = session.Analysis();
  session.Open(*options.Value("url"));
  // The command plays a window started for this address: a Facebook video address raises the
  // flag the Facebook extractor acts on, as the start of a new window does.
  analysis.FacebookVideoStart = rules::IsFacebookVideoStart(analysis.CurrentPageAddress);
  // The analysis keeps its files (cashN.ini) in the one folder the command was given.
  session.KeepFilesIn(*stateDir);

  const bool deliverSecondary = options.Has("secondary");
  auto settle = [&]() -> bool {
    for (std::size_t step = 0; step < kMaxSteps; ++step) {
      if (secondary.pending) {
        const auto request = std::move(*secondary.pending);
        secondary.pending.reset();
        if (deliverSecondary) analysis.SecondaryDocumentComplete(*request.document, secondaryText);
        continue;
      }
      if (!clock.FireNext(analysis)) return true;
    }
    return false;
  };

  analysis.DocumentComplete(true);
  if (!settle()) return Failure(kName, "the page's timers did not settle");
  for (const auto& report : sniffed) {
    analysis.Sniffed = report;
    clock.Start("MVTmr", 1);
    if (!settle()) return Failure(kName, "the page's timers did not settle");
  }
  PrintLinks(links.PageLinks);
  if (auto paneFile = options.Value("pane")) {
    // The pane as the window shows it for this list before any probe has answered.
    const rules::InterfaceTexts shown = rules::ReadInterfaceTexts(rules::ReaderOf(ini), EmptyPanePage(MakerSite));
    PaneTexts texts;
    texts.hint = shown["hnt"];
    texts.pageHint = shown["hntop"];
    texts.decimalSeparator = UserDecimalSeparator();
    if (!WriteFileAtomic(*paneFile, PanePageForStore(links, texts, shown["empt"])))
      return Failure(kName, "cannot write " + *paneFile);
  }
  return ExitDone;
}

#ifdef KORVANE_WITH_GUI
bool WantsHeadlessLoad(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--load") return true;
  return false;
}

// korvane-page-load, beside this program, in this process's place: same arguments, output and
// exit code.
int RunHeadlessLoad(int argc, char** argv) {
  const std::string program = ProgramFolder() + "korvane-page-load";
  std::vector<char*> args = {const_cast<char*>(program.c_str())};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  std::fflush(stdout);
  execv(program.c_str(), args.data());
  return Failure(kName, "--load needs " + program + ": " + std::strerror(errno));
}
#endif

}  // namespace

int CmdPage(int argc, char** argv) {
#ifdef KORVANE_WITH_GUI
  // --load ADDRESS: the window's analysis on the real engine, headless.
  if (WantsHeadlessLoad(argc, argv)) return RunHeadlessLoad(argc, argv);
#endif
  std::string error;
  auto options = Options::Parse(argc, argv, kOptions, error);
  if (!options) return UsageError(kName, error);
  if (!options->Positional().empty())
    return UsageError(kName, "unexpected argument " + options->Positional().front());
  try {
    return Run(*options);
  } catch (const std::exception& e) {
    return Failure(kName, e.what());
  } catch (...) {
    return Failure(kName, "unexpected failure");
  }
}

}  // namespace korvane::cli
