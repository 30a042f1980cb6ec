// The traffic watcher in the windows: reports handed to every open main window, the engine's own
// requests to their window alone, page --load printing them, and the line said when live
// watching cannot run.
#include <sys/stat.h>

#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <QWebEngineProfile>
#include <fstream>

#include "korvane/shell/analysis_host.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "korvane/shell/traffic_watch_host.h"
#include "korvane/transfer/packet_source.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::At;
using korvane::shell::testing::Server;
using korvane::shell::testing::ShellOptionsIn;

namespace korvane::shell {
namespace {

// The file is opened in binary and truncated. The temporary stream is closed at the end of the
// statement, so the text is on disk before the next line runs. A failure to open goes unnoticed.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Members are destroyed in reverse order, so the shell goes first, while the launcher and folder
// it was given still exist.
struct Program {
  TestFolder folder;
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;

  // A FINI text, if any, is written before the Shell is constructed, so it is already in the
  // folder when the shell starts.
  explicit Program(const std::string& fini = {}, const std::string& snifferPath = {}) {
    if (!fini.empty()) WriteFile(folder / "FINI.ini", fini);
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.probe = false;
    o.snifferPath = snifferPath;
    shell = std::make_unique<Shell>(o);
  }
  // Waits up to 15 s for the page to show exactly this address and finish loading, then up to 5 s
  // for the window's analysis to hold the same address. Returns nullptr on either timeout, so
  // callers verify the pointer. An address the engine rewrites, for example by adding a trailing
  // slash, would never match.
  MainWindow* OpenAndWait(const QString& address) {
    MainWindow* w = shell->OpenWindow(address.toStdString());
    if (!QTest::qWaitFor([&] { return w->Page()->url().toString() == address && !w->Page()->isLoading(); },
                         15000))
      return nullptr;
    // The analysis knows the page once the address change has reached it.
    if (!QTest::qWaitFor([&] { return w->CurrentPageAddress() == address.toStdString(); }, 5000))
      return nullptr;
    return w;
  }
};

// Reads the Address field of each record in the window's page-link store, in record order. The
// expected lists below have the later report first.
std::vector<std::string> Addresses(MainWindow* w) {
  const LinkStore& store = w->Host().Links().PageLinks;
  std::vector<std::string> out;
  for (std::size_t r = 0; r < store.RecordCount(); ++r) out.push_back(store.Field(r, LinkField::Address));
  return out;
}

// preload=auto with muted autoplay has the engine request /media/clip.mp4 with no user action,
// since muted playback is let start on its own.
const char kPlayerPage[] =
    "<html><head><title>Player</title></head><body>"
    "<video id=v src=\"/media/clip.mp4\" preload=\"auto\" autoplay muted></video></body></html>";

}  // namespace

class TrafficWatchTest : public QObject {
  Q_OBJECT

 private slots:
  // Written once to the shared server for every test in the class.
  void initTestCase() {
    Server()->WriteFile("blank.html", "<html><head><title>blank</title></head><body>nothing</body></html>");
    Server()->WriteFile("player.html", kPlayerPage);
    // Not a playable file: the player's request is what counts.
    Server()->WriteFile("media/clip.mp4", std::string(4096, 'x'));
  }

  void engineRequestsThroughTheRequestCheck() {
    const RequestCheckHosts hosts = rules::ServiceRequestCheckHosts();
    struct Case {
      const char* method;
      const char* url;
      const char* report;  // empty: none
    } cases[] = {
        {"GET", "http://a.test/media/clip.mp4", "http://a.test/media/clip.mp4"},
        {"GET", "https://a.test/v/x.MP4", "https://a.test/v/x.MP4"},  // the scheme stays
        {"GET", "http://127.0.0.1:8080/a.flv", "http://127.0.0.1:8080/a.flv"},
        {"GET", "http://[::1]:8080/a.mp3?x=1", "http://[::1]:8080/a.mp3?x=1"},
        {"GET", "http://a.test/x/download-info/a.mp3?x", ""},
        {"GET", "https://rr3.googlevideo.com/videoplayback?id=5",
         "https://rr3.googlevideo.com/videoplayback?id=5"},
        {"GET", "https://www.youtube.com/watch?v=5", ""},
        {"GET", "http://a.test/page.html", ""},
        {"POST", "http://a.test/clip.mp4", ""},
        {"GET", "ftp://a.test/clip.mp4", ""},
        {"GET", "blob:http://a.test/clip.mp4", ""},
    };
    for (const auto& c : cases) {
      const auto report = EngineRequestReport(c.method, QUrl(QString::fromLatin1(c.url)), hosts);
      QCOMPARE(report ? report->address : std::string(), std::string(c.report));
      // Engine requests carry no size or kind, since only the address is known from the request.
      if (report) QVERIFY(report->size.empty() && report->kind.empty());
    }
  }

  // The built-in texts come from a reader that returns each fallback. The first comparison
  // therefore shows that the built-in snfoff and snfprm, joined by a colon, equal the built-in
  // reason text. With English texts the line becomes snfoff, a colon, snfprm and the kept detail.
  void offLineInTheInterfaceLanguage() {
    const std::string line = WatcherOffText(WatcherOffReason::NoCapturePermission) + " (no CAP_NET_RAW)";
    rules::InterfaceTexts builtIn = rules::ReadInterfaceTexts(
        [](const std::string&, const std::string&, const std::string& fallback) { return fallback; }, {});
    QCOMPARE(TranslatedWatcherOffLine(line, builtIn), line);
    rules::InterfaceTexts english = builtIn;
    english.byTarget["snfoff"] = "Traffic watching is off";
    english.byTarget["snfprm"] = "no right to capture packets";
    QCOMPARE(TranslatedWatcherOffLine(line, english),
             std::string("Traffic watching is off: no right to capture packets (no CAP_NET_RAW)"));
    QCOMPARE(TranslatedWatcherOffLine("something else", english), std::string("something else"));
  }

  void reportsReachEveryWindowOnceForEachPage() {
    Program p;
    MainWindow* a = p.OpenAndWait(At("a.test", "/blank.html"));
    MainWindow* b = p.OpenAndWait(At("b.test", "/blank.html"));
    QVERIFY(a && b);
    const SniffedReport first{"http://media.test/one.flv", "200000", "flv"};
    const SniffedReport second{"http://media.test/two.mp4", "300000", "mp4"};
    // A burst: each MVTmr firing takes one, none is lost; the repeat is dropped.
    p.shell->Traffic().HandOut(first);
    p.shell->Traffic().HandOut(second);
    // The repeat of the first report within one page's life must not add a second record.
    p.shell->Traffic().HandOut(first);
    const std::vector<std::string> both{"http://media.test/two.mp4", "http://media.test/one.flv"};
    // Both windows get both reports. Waiting until nothing is pending and then comparing again
    // catches a late duplicate that an early match would miss.
    QTRY_VERIFY_WITH_TIMEOUT(Addresses(a) == both && Addresses(b) == both, 10000);
    QVERIFY(QTest::qWaitFor([&] { return !a->Host().Pending(); }, 10000));
    QCOMPARE(Addresses(a), both);

    // A new page of one window may hear of the address again; the other window's page not.
    a->Navigate(At("c.test", "/blank.html").toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(a->CurrentPageAddress(), At("c.test", "/blank.html").toStdString(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!a->Page()->isLoading(), 15000);
    // After a's page changes, a's store starts over, so the old report is listed again and only
    // it.
    p.shell->Traffic().HandOut(first);
    QTRY_COMPARE_WITH_TIMEOUT(Addresses(a), std::vector<std::string>{"http://media.test/one.flv"}, 10000);
    // b's page did not change, so the repeat adds nothing there.
    QVERIFY(QTest::qWaitFor([&] { return !b->Host().Pending(); }, 10000));
    QCOMPARE(Addresses(b), both);
  }

  // The player's request is reported through its own page's request watch, not handed to every
  // window, so the other window must stay empty.
  void playerRequestReachesItsWindowOnly() {
    Program p;
    MainWindow* other = p.OpenAndWait(At("other.test", "/blank.html"));
    QVERIFY(other);
    MainWindow* w = p.shell->OpenWindow(At("player.test", "/player.html").toStdString());
    const std::string media = At("player.test", "/media/clip.mp4").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(Addresses(w) == std::vector<std::string>{media}, 15000);
    // The server log shows that the media request really reached the server.
    QVERIFY(Server()->AccessLog().find("/media/clip.mp4") != std::string::npos);
    QVERIFY(QTest::qWaitFor([&] { return !w->Host().Pending() && !other->Host().Pending(); }, 10000));
    QCOMPARE(Addresses(w), std::vector<std::string>{media});
    QVERIFY(Addresses(other).empty());
  }

  // Runs the command-line program in a fresh folder. The media address must appear as a
  // tab-delimited field of its output, and the output is shown if it does not.
  void pageLoadPrintsThePlayersRequest() {
    TestFolder folder;
    const std::string page = Server()->Url("/player.html");
    auto r = korvane::testing::RunProgram(folder.Path(), KORVANE_CLI, {"page", "--load", page});
    QCOMPARE(r.rc, 0);
    const std::string media = Server()->Url("/media/clip.mp4");
    QVERIFY2(r.out.find("\t" + media + "\t") != std::string::npos, r.out.c_str());
  }

  void helperThatCannotCaptureSaysSoOnce() {
    TestFolder helperFolder;
    const std::string helper = helperFolder / "korvane-sniffer";
    // The script prints its reason to stderr and exits with the no-permission code. The stderr
    // text becomes the detail in parentheses.
    WriteFile(helper, "#!/bin/sh\necho 'cannot open any' >&2\nexit " +
                          std::to_string(kSnifferExitNoPermission) + "\n");
    // Without the execute bit the helper would fail as missing, not as lacking permission.
    QCOMPARE(chmod(helper.c_str(), 0755), 0);
    // The [win] texts in FINI translate the off line.
    Program p("[win]\nsnfoff=Traffic watching is off\nsnfprm=no right to capture packets\n", helper);
    MainWindow* w = p.shell->OpenWindow(At("a.test", "/blank.html").toStdString());
    // Hover texts take the status bar later on: its messages are gathered as they come.
    QStringList messages;
    connect(w->statusBar(), &QStatusBar::messageChanged, this,
            [&messages](const QString& m) { messages << m; });
    const QString expected =
        QStringLiteral("Traffic watching is off: no right to capture packets (cannot open any)");
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(p.shell->Traffic().OffLine()), expected, 10000);
    // Exactly one status message with the off line, so the line was said once.
    QCOMPARE(messages.count(expected), 1);

    // Missing altogether: the built-in text.
    Program missing({}, helperFolder / "absent");
    QTRY_VERIFY_WITH_TIMEOUT(!missing.shell->Traffic().OffLine().empty(), 10000);
    QVERIFY(missing.shell->Traffic().OffLine().starts_with(WatcherOffText(WatcherOffReason::HelperMissing)));
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::TrafficWatchTest>(argc, argv);
}

#include "traffic_watch_test.moc"
