// Korvane's own downloads on the real engine against a local nginx: a list click without
// Dramlet saves the row's media, with Dramlet it is handed off, with the setting off it opens a
// window; the downloads window's rows, their failures and cancels, and the list across restarts.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/launcher.h"
#include "korvane/links/link_list.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/downloads_window.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace korvane::shell {
using testing::ShellOptionsIn;
namespace {

korvane::testing::NginxServer* server = nullptr;

QString At(const char* host, const char* path) {
  return QStringLiteral("http://%1%2").arg(QString::fromLatin1(host), QString::fromLatin1(path));
}
std::string S(const QString& s) { return s.toStdString(); }

std::string ReadFile(const std::string& path) { return ReadWholeFile(path).value_or(""); }

// Bytes that show a shift or a lost block when compared.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) % 251);
  return s;
}

struct Program {
  TestFolder folder;
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;

  Program() { WriteFileAtomic(folder / "FINI.ini", "[Options]\ndfolder=" + Folder() + "\n"); }
  std::string Folder() const { return folder / "saved"; }
  std::string Saved(const std::string& name) const { return Folder() + "/" + name; }
  Shell& Start() {
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.probe = false;
    o.curlResolve = {server->ResolveEntry("page.test")};
    shell = std::make_unique<Shell>(o);
    return *shell;
  }
  void Stop() { shell.reset(); }
  ~Program() { shell.reset(); }
  DownloadCenter& Downloads() { return shell->Downloads(); }
  // The page the list came from, loaded: it sets the cookie the media needs.
  MainWindow* OpenList() {
    if (!shell) Start();
    MainWindow* w = shell->OpenWindow(S(At("page.test", "/list.html")));
    if (!QTest::qWaitFor([w] { return w->Page()->url().path() == "/list.html" && !w->Page()->isLoading(); },
                         20000))
      return nullptr;
    return w;
  }
  // A pane click on a list row standing for address.
  void Click(MainWindow* w, const QString& address, const std::string& title, const std::string& kind) {
    ShownRow row;
    row.Title = title;
    row.Address = S(address);
    row.PageAddress = S(At("page.test", "/list.html"));
    row.Kind = kind;
    row.AltAddress = "-";
    w->Host().Links().ShownLinks = {row};
    w->Pane().PaneClicked(0, address);
  }
  const rules::DownloadRow* Top() {
    const auto& rows = Downloads().Rows().Rows();
    return rows.empty() ? nullptr : &rows.front();
  }
  bool WaitForTop(rules::DownloadState state) {
    return QTest::qWaitFor([&] { return Top() && Top()->state == state; }, 30000);
  }
};

void MakeDramlet(const std::string& path) {
  WriteFileAtomic(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), 0755);
}

}  // namespace

class DownloadsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    server->WriteFile("list.html",
                      "<html><body><script>document.cookie = 'k=v1; path=/';</script>list</body></html>");
    server->WriteFile("cookie/clip.bin", Pattern(300000));
    server->WriteFile("slow/big.bin", Pattern(4000000));
    server->WriteFile("cdn/clip.bin", Pattern(1000));
    server->WriteFile("plain/whole.bin", Pattern(500000));
  }

  // No Dramlet: the row is saved through the engine, with the page's cookie and the row's page
  // as referrer (the server refuses either missing), under its title and kind.
  void clickWithoutDramletSavesTheFile() {
    Program p;
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    p.Click(w, At("page.test", "/cookie/clip.bin"), "My clip", "mp4");
    QVERIFY(p.WaitForTop(rules::DownloadState::Finished));
    QCOMPARE(p.Top()->path, p.Saved("My clip.mp4"));
    QVERIFY(ReadFile(p.Saved("My clip.mp4")) == Pattern(300000));
    QVERIFY(!std::filesystem::exists(p.Saved("My clip.mp4.part")));
    QVERIFY(!std::filesystem::exists(p.folder / "d.dat"));
    QVERIFY(p.launcher.started.empty());
    // The window came up with the first download and shows its row.
    DownloadsWindow& window = p.Downloads().Window();
    QVERIFY(window.isVisible());
    QCOMPARE(window.Table()->rowCount(), 1);
    QCOMPARE(window.Table()->item(0, 0)->text(), QStringLiteral("My clip.mp4"));
    QCOMPARE(window.Table()->item(0, 5)->text(), QStringLiteral("Готово"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Загрузки"));

    // The same row again: a new name beside the first, never over it.
    p.Click(w, At("page.test", "/cookie/clip.bin"), "My clip", "mp4");
    QTRY_VERIFY_WITH_TIMEOUT(p.Downloads().Rows().Rows().size() == 2, 10000);
    QVERIFY(p.WaitForTop(rules::DownloadState::Finished));
    QCOMPARE(p.Top()->path, p.Saved("My clip (2).mp4"));
    QVERIFY(ReadFile(p.Saved("My clip.mp4")) == Pattern(300000));
    QVERIFY(ReadFile(p.Saved("My clip (2).mp4")) == Pattern(300000));
  }

  // Media on another host gets the page's origin as referrer: the engine refuses the whole
  // address across origins.
  void mediaElsewhereGetsThePagesOrigin() {
    Program p;
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    p.Click(w, At("media.test", "/cdn/clip.bin"), "cdn", "-");
    QVERIFY(p.WaitForTop(rules::DownloadState::Finished));
    QCOMPARE(p.Top()->path, p.Saved("cdn.bin"));  // the kind from the address's extension
    QVERIFY(ReadFile(p.Top()->path) == Pattern(1000));
  }

  void clickWithDramletHandsOffAndWithTheSettingOffOpensAWindow() {
    Program p;
    MakeDramlet(p.folder / "Dramlet");
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    p.Click(w, At("page.test", "/cookie/clip.bin"), "My clip", "mp4");
    QTRY_VERIFY_WITH_TIMEOUT(!p.launcher.started.empty(), 10000);
    QCOMPARE(p.launcher.started, std::vector<std::string>{p.folder / "Dramlet"});
    QVERIFY(ReadFile(p.folder / "d.dat").starts_with("1\r\n"));
    QVERIFY(p.Downloads().Rows().Rows().empty());

    w->Commands().Action(Command::UseDramlet)->setChecked(false);
    p.Click(w, At("page.test", "/cookie/clip.bin"), "My clip", "mp4");
    QTRY_COMPARE_WITH_TIMEOUT(p.shell->Windows().size(), std::size_t(2), 10000);
    QCOMPARE(p.shell->Windows().back()->StartAddressText(), S(At("page.test", "/cookie/clip.bin")));
    QVERIFY(p.Downloads().Rows().Rows().empty());
    QCOMPARE(p.launcher.started.size(), std::size_t(1));
  }

  // Without Dramlet the tool bar's button and the links menu's item show the downloads window.
  void buttonAndMenuShowTheWindowWithoutDramlet() {
    Program p;
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    w->Commands().Action(Command::OpenDownloader)->trigger();
    QVERIFY(p.Downloads().Window().isVisible());
    QVERIFY(p.launcher.started.empty());
    QVERIFY(!std::filesystem::exists(p.folder / "d.dat"));
    p.Downloads().Window().hide();
    QAction* item = w->findChild<QAction*>(QStringLiteral("NDownloads"));
    QVERIFY(item);
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    QCOMPARE(item->text(), QStringLiteral("Загрузки"));
    item->trigger();
    QVERIFY(p.Downloads().Window().isVisible());
  }

  void notFoundSaysWhyAndLeavesNoFile() {
    Program p;
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    p.Click(w, At("page.test", "/missing.bin"), "gone", "bin");
    QVERIFY(p.WaitForTop(rules::DownloadState::Failed));
    const QString state = p.Downloads().Window().Table()->item(0, 5)->text();
    QVERIFY2(state.startsWith(QStringLiteral("Ошибка: ")) && state.size() > 8, qPrintable(state));
    QVERIFY(!std::filesystem::exists(p.Saved("gone.bin.part")));
    QVERIFY(!std::filesystem::exists(p.Saved("gone.bin")));
  }

  // A running download: the status bar counts it, the title shows its percentage; cancel
  // removes its partial file.
  void cancelRemovesThePartialFile() {
    Program p;
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    p.Click(w, At("page.test", "/slow/big.bin"), "big", "bin");
    QTRY_VERIFY_WITH_TIMEOUT(p.Top() && p.Top()->received > 0, 20000);
    auto* running = w->statusBar()->findChild<QLabel*>(QStringLiteral("RunningDownloads"));
    QVERIFY(running);
    QCOMPARE(running->text(), QStringLiteral("Загрузки: 1"));
    QVERIFY(p.Downloads().Window().windowTitle().endsWith(QStringLiteral("% — Загрузки")));
    QVERIFY(std::filesystem::exists(p.Saved("big.bin.part")));
    p.Downloads()
        .Window()
        .Table()
        ->cellWidget(0, 6)
        ->findChild<QToolButton*>(QStringLiteral("cancel"))
        ->click();
    QVERIFY(p.WaitForTop(rules::DownloadState::Cancelled));
    QTRY_VERIFY_WITH_TIMEOUT(!std::filesystem::exists(p.Saved("big.bin.part")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!std::filesystem::exists(p.Saved("big.bin.part.download")), 10000);
    QVERIFY(!std::filesystem::exists(p.Saved("big.bin")));
    QCOMPARE(p.Downloads().Window().Table()->item(0, 5)->text(), QStringLiteral("Отменено"));
    QTRY_VERIFY(!running->isVisible());
  }

  // Quit with one finished and one running download: both are listed at the next start, the
  // interrupted one resumable, and its retry completes the file from the bytes on disk.
  void listSurvivesARestartAndTheInterruptedRowResumes() {
    Program p;
    MainWindow* w = p.OpenList();
    QVERIFY(w);
    p.Click(w, At("page.test", "/plain/whole.bin"), "whole", "bin");
    QVERIFY(p.WaitForTop(rules::DownloadState::Finished));
    // With its port: the resume after the restart goes through libcurl, not the engine.
    p.Click(w, QString::fromStdString(server->UrlFor("page.test", "/slow/big.bin")), "big", "bin");
    QTRY_VERIFY_WITH_TIMEOUT(p.Top() && p.Top()->received > 100000, 20000);
    p.Stop();

    const std::string original = Pattern(4000000);
    const std::string part = p.Saved("big.bin.part");
    p.Start();
    QVERIFY(std::filesystem::exists(part));
    const auto onDisk = static_cast<std::int64_t>(std::filesystem::file_size(part));
    QVERIFY(onDisk > 100000);
    QVERIFY(ReadFile(part) == original.substr(0, static_cast<std::size_t>(onDisk)));
    const auto& rows = p.Downloads().Rows().Rows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].name, std::string("big.bin"));
    QCOMPARE(rows[0].state, rules::DownloadState::Failed);
    QCOMPARE(rows[0].received, onDisk);
    QCOMPARE(rows[0].total, std::int64_t(4000000));
    QCOMPARE(rows[1].name, std::string("whole.bin"));
    QCOMPARE(rows[1].state, rules::DownloadState::Finished);
    QVERIFY(p.Downloads().CanResume(rows[0].id));
    QCOMPARE(p.Downloads().Window().Table()->item(0, 5)->text(), QStringLiteral("Ошибка: прервано"));

    p.Downloads().Retry(rows[0].id);
    QTRY_VERIFY_WITH_TIMEOUT(rows[0].state != rules::DownloadState::Running, 60000);
    QVERIFY2(rows[0].state == rules::DownloadState::Finished, rows[0].reason.c_str());
    QVERIFY(ReadFile(p.Saved("big.bin")) == original);
    QVERIFY(!std::filesystem::exists(part));
    QVERIFY(ReadFile(p.Saved("whole.bin")) == Pattern(500000));
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  // The media needs the page's cookie and the list's page as referrer; the slow file runs long
  // enough to be seen running.
  korvane::testing::NginxServer server(
      "    location /cookie/ {\n"
      "      if ($cookie_k != \"v1\") { return 403; }\n"
      "      if ($http_referer != \"http://page.test/list.html\") { return 403; }\n"
      "    }\n"
      "    location /cdn/ {\n"
      "      if ($http_referer != \"http://page.test/\") { return 403; }\n"
      "    }\n"
      "    location /slow/ { limit_rate 400k; }\n");
  if (!server.Start()) {
    std::fprintf(stderr, "nginx: %s\n", server.Error().c_str());
    return 1;
  }
  korvane::shell::server = &server;
  const QByteArray flags =
      "--host-resolver-rules=\"MAP * 127.0.0.1:" + QByteArray::number(server.Port()) + "\"";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  korvane::shell::DownloadsTest tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "downloads_test.moc"
