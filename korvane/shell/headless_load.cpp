/*
 * Runs the window's page analysis without a display. It makes an application when none exists,
 * builds a Shell whose state lives only in a temporary folder, and opens one window on the
 * address. It then polls until the page has settled or the timeout passes, prints the found links
 * to stdout as tab-separated records, and can also write the links pane's page to a file. The
 * result is an exit code, and RunHeadlessPageCommand parses the command line into that call.
 */
#include "korvane/shell/headless_load.h"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/files.h"
#include "common/launcher.h"
#include "common/paths.h"
#include "common/text.h"
#include "korvane/links/pane_page.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"

namespace korvane::shell {
namespace {

// Polling every 50 ms with 500 ms of quiet required means ten or more idle polls in a row before
// the page counts as settled.
constexpr int kQuietMs = 500;  // nothing pending for this long: the page has settled
constexpr int kPollMs = 50;

// The engine wants an application object; a command line has none yet.
std::unique_ptr<QApplication> EnsureApplication() {
  // Returns null when an application already exists, so the caller's pointer then owns nothing;
  // offscreen is used only when no platform was chosen.
  if (QApplication::instance()) return nullptr;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The engine's sandbox cannot start as root; an ordinary user keeps it.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The engine's start-up notes would bury the command's own output on stderr.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  // Appends to any flags already set instead of replacing them.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --log-level=3");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Static because QApplication keeps referring to argc and argv for as long as it exists.
  static int argc = 1;
  static char name[] = "korvane-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

// The flush puts the records on stdout before any later messages on stderr and before the program
// exits.
void PrintLinks(const LinkStore& store) {
  const std::string out = TabSeparatedRecords(store);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int RunHeadlessPageLoad(const std::string& address, int timeoutSeconds, const PageLoadOptions& options) {
  auto app = EnsureApplication();
  // QTemporaryDir removes its folder when it goes out of scope; if the folder cannot be made, the
  // run ends with exit code 3.
  QTemporaryDir state;
  if (!state.isValid()) {
    std::fprintf(stderr, "korvane-cli page: cannot create a temporary folder\n");
    return 3;
  }
  RecordingLauncher launcher;  // a headless run starts no programs
  ShellOptions so;
  so.programFolder = ProgramFolder();
  // Every state path sits inside the temporary folder, with the trailing "/" the concatenations
  // below rely on.
  so.stateFolder = state.path().toStdString() + "/";
  so.dataFolder = so.stateFolder;
  so.userStorePath = so.stateFolder + "user.ini";
  so.engineCacheFolder = so.stateFolder + "cache/";
  so.persistentProfile = false;
  so.interactive = false;
  so.probe = false;
  so.launcher = &launcher;
  int code = 0;
  {
    Shell shell(so);
    MainWindow* window = shell.OpenWindow(address);
    bool loaded = false, failed = false;
    QObject::connect(window->Page(), &QWebEnginePage::loadingChanged, window,
                     [&](const QWebEngineLoadingInfo& info) {
                       if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) loaded = true;
                       // loaded stays set once any load succeeds; a failure counts only if nothing
                       // has loaded yet.
                       if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !loaded) failed = true;
                     });
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    QEventLoop loop;
    QTimer poll;
    bool settled = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      // Busy until a load has finished, while the page is loading, or while the host has pending
      // work; each busy poll restarts the quiet clock. The timeout is checked only when the page
      // has not settled.
      const bool busy = !(loaded || failed) || window->Page()->isLoading() || window->Host().Pending();
      if (busy) quiet.restart();
      if (!busy && quiet.elapsed() >= kQuietMs) {
        settled = true;
        loop.quit();
      } else if (clock.elapsed() >= static_cast<qint64>(timeoutSeconds) * 1000) {
        loop.quit();
      }
    });
    poll.start(kPollMs);
    loop.exec();
    // Links are printed in every case, so a run that times out still reports what it found.
    PrintLinks(window->Host().Links().PageLinks);
    if (!options.paneFile.empty()) {
      // The pane as the window shows it for the final list, before any probe answered.
      PaneTexts texts;
      texts.hint = window->Texts()["hnt"];
      texts.pageHint = window->Texts()["hntop"];
      texts.decimalSeparator = UserDecimalSeparator();
      const std::string pane =
          PanePageForStore(window->Host().Links(), texts, window->EmptyPanePage().toStdString());
      if (!WriteFileAtomic(options.paneFile, pane)) {
        std::fprintf(stderr, "korvane-cli page: cannot write %s\n", options.paneFile.c_str());
        code = 3;
      }
    }
    // A load failure gives 3 and wins over everything else; a timeout gives 1 only when no earlier
    // error set a code, so a timeout plus a failed pane write ends with 3.
    if (failed && !loaded) {
      std::fprintf(stderr, "korvane-cli page: %s could not be loaded\n", address.c_str());
      code = 3;
    } else if (!settled && code == 0) {
      std::fprintf(stderr, "korvane-cli page: the page did not settle within %d s\n", timeoutSeconds);
      code = 1;
    }
    window->close();
  }
  return code;
}

int RunHeadlessPageCommand(int argc, char** argv) {
  std::string address, pane;
  int timeout = 30;
  auto usage = [](const char* message) {
    std::fprintf(
        stderr,
        "korvane-cli page: %s\nusage: korvane-cli page --load ADDRESS [--timeout SECONDS] [--pane FILE]\n",
        message);
    return 2;
  };
  // Options come in pairs and each needs a value; i starts at 1 because argv[0] is "page". With
  // argc 0 the loop is skipped and the empty address leads to usage.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage(("missing value of " + std::string(arg)).c_str());
    const char* value = argv[++i];
    if (arg == "--load") {
      address = value;
    } else if (arg == "--timeout") {
      const auto t = WholeNumber(value);
      // Only a whole number from 1 to 3600 is accepted; anything else ends with exit code 2.
      if (!t || *t <= 0 || *t > 3600) return usage("--timeout takes whole seconds from 1 to 3600");
      timeout = static_cast<int>(*t);
    } else if (arg == "--pane") {
      pane = value;
    } else {
      return usage(("unknown option " + std::string(arg)).c_str());
    }
  }
  if (address.empty()) return usage("--load needs an address");
  return RunHeadlessPageLoad(address, timeout, PageLoadOptions{pane});
}

}  // namespace korvane::shell
