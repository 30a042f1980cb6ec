// Traffic capture in a window: the menu items drive the capture over real folders (a cache
// folder into which a file grows, a destination folder), the take-over question and the folder
// dialog are answered as a user would, and the copy ends up named after the list's link of its
// size. Then the whole way on the real engine: media a page loads while capturing end up in the
// folder, named after their link, byte for byte.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cachesearch/signatures.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/launcher.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/capture_window.h"
#include "korvane/rules/interface_texts.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::At;
using korvane::shell::testing::Server;
using korvane::shell::testing::ShellOptionsIn;

namespace korvane::shell {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) { return ReadWholeFile(path).value_or(""); }

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

std::string Bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 251);
  return s;
}

// Every file under folder with its size, for a failure's message.
QString Listing(const std::string& folder) {
  QString s;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      s += QStringLiteral("\n%1 %2").arg(QString::fromStdString(e.path().string())).arg(e.file_size());
  return s;
}

// Acts on the first modal widget of type T that shows, from inside its event loop.
template <class T>
void WhenShown(std::function<void(T*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

// The folder dialog picks folder (or is cancelled when folder is empty).
void ChooseFolder(const std::string& folder) {
  WhenShown<QFileDialog>([folder](QFileDialog* d) {
    if (folder.empty()) return d->reject();
    d->setDirectory(QString::fromStdString(folder));
    static_cast<QDialog*>(d)->accept();  // as the dialog's own button does
  });
}

// The take-over question is answered; its texts are kept for the test.
void Answer(QMessageBox::StandardButton button, QString* text, QString* caption, QString* yes) {
  WhenShown<QMessageBox>([=](QMessageBox* box) {
    *text = box->text();
    *caption = box->windowTitle();
    *yes = box->button(QMessageBox::Ok)->text();
    box->button(button)->click();
  });
}

rules::InterfaceTexts DefaultTexts() {
  return rules::ReadInterfaceTexts(
      [](const std::string&, const std::string&, const std::string& def) { return def; }, "");
}

// A window with the command table and a capture over folders of the test's own.
struct Capturing {
  TestFolder folder;
  std::string cache = folder / "cache/", dest = folder / "Video (new)";
  IniFile fini{folder / "FINI.ini"};
  QMainWindow window;
  WindowCommands commands{window, WindowCommandRows()};
  rules::InterfaceTexts texts = DefaultTexts();
  std::vector<capture::CaptureLink> links;
  std::int64_t id = NewWindowCaptureId();
  std::vector<int> asked;  // browsers whose cache folder was asked for
  std::unique_ptr<CaptureWindow> capture;

  Capturing() {
    fs::create_directories(cache);
    fs::create_directories(dest);
    capture = std::make_unique<CaptureWindow>(
        window, commands, texts,
        CaptureSetup{&fini, *cachesearch::LoadSignatureList(std::string(KORVANE_PROGRAM_DIR) + "/sgn.txt"), id,
                     [this] { return links; },
                     [this](int browser) {
                       asked.push_back(browser);
                       return cache;
                     }});
  }
  QAction* Item(const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }
  bool MenuChecked(const char* name) { return commands.Menu(name)->menuAction()->isChecked(); }
  // The capture items as the user sees them: both menus' checks, the stop items, the radios.
  QString Menus() {
    QString s;
    for (const char* m : {"N64", "N11"}) s += MenuChecked(m) ? "+" : "-";
    for (const char* i : {"N65", "N21"}) s += Item(i)->isEnabled() ? "E" : "d";
    for (const char* i : {"Korvane41", "Opera41", "Korvane4", "Opera4"})
      s += Item(i)->isChecked() ? "1" : "0";
    return s;
  }
  std::int64_t Owner() { return IniFile(folder / "FINI.ini").ReadInteger("Form", "translate", -1); }
};

}  // namespace

class CaptureWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ownerIdsAreDistinctPerWindow() {
    const std::int64_t a = NewWindowCaptureId(), b = NewWindowCaptureId();
    QVERIFY(a != b);
    QCOMPARE(a / 65536, static_cast<std::int64_t>(::getpid()));
    QCOMPARE(b / 65536, static_cast<std::int64_t>(::getpid()));
    QVERIFY(a % 65536 != 0);
  }

  void menusAtStartAndTheirCaptions() {
    Capturing c;
    c.commands.ApplyTexts(c.texts);
    QCOMPARE(c.Menus(), QStringLiteral("--dd0000"));
    QCOMPARE(c.commands.Menu("N64")->title(), QStringLiteral("Транслировать трафик"));
    QCOMPARE(c.commands.Menu("N11")->title(), QStringLiteral("Транслировать трафик"));
    QCOMPARE(c.Item("Korvane41")->text(), QStringLiteral("IE/Korvane в папку ..."));
    QCOMPARE(c.Item("Opera4")->text(), QStringLiteral("Opera в папку ..."));
    QCOMPARE(c.Item("N65")->text(), QStringLiteral("Остановить трансляцию"));
    QCOMPARE(c.Item("N21")->text(), QStringLiteral("Остановить трансляцию"));
  }

  // The whole way through the menus: start, a file grows in the cache, its copy follows and is
  // renamed after the link of its final size, stop.
  void growingFileIsCopiedAndNamedAfterItsLink() {
    Capturing c;
    const std::string head = std::string("FLV\x01\x05", 5) + Bytes(3000, 1);
    const std::string rest = Bytes(200000, 7);
    c.links = {{"Other", "", "flv", "12"}, {"My clip", "", "flv", std::to_string(head.size() + rest.size())}};

    ChooseFolder(c.dest);
    c.Item("Korvane4")->trigger();
    QCOMPARE(c.asked, std::vector<int>{0});
    QCOMPARE(c.Menus(), QStringLiteral("++EE1010"));
    QCOMPARE(c.Owner(), c.id);
    QVERIFY(c.capture->Capture().Monitor().Active());

    // Written in steps into a folder of the cache made after the start.
    fs::create_directories(c.cache + "d1");
    const std::string source = c.cache + "d1/f_00012a";
    Append(source, head);
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(c.dest + "/f_00012a"), head, 10000);
    Append(source, rest.substr(0, 100000));
    Append(source, rest.substr(100000));
    const std::string named = c.dest + "/My clip.flv";
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(named), head + rest, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(c.dest + "/f_00012a"), 10000);
    QCOMPARE(ReadFile(source), head + rest);  // the cache is only read

    c.Item("N65")->trigger();
    QCOMPARE(c.Menus(), QStringLiteral("--dd0000"));
    QCOMPARE(c.Owner(), std::int64_t{0});
    QVERIFY(!c.capture->Capture().Monitor().Active());
  }

  void anotherWindowsCaptureIsTakenOverOnlyWhenTheUserSaysSo() {
    Capturing c;
    c.fini.WriteInteger("Form", "translate", 42);
    QString text, caption, yes;

    Answer(QMessageBox::Cancel, &text, &caption, &yes);
    c.Item("Opera41")->trigger();
    QVERIFY(
        text.startsWith(QStringLiteral("Возможно трансляция траффика уже ведется с другого окна Korvane\n")));
    QVERIFY(text.contains(QStringLiteral("Хотите транслировать с этого окна?")));
    QCOMPARE(caption, QStringLiteral("Внимание!"));
    QCOMPARE(yes, QStringLiteral("Да"));
    QCOMPARE(c.Menus(), QStringLiteral("--dd0000"));  // the clicked item does not stay checked
    QCOMPARE(c.Owner(), std::int64_t{42});
    QVERIFY(c.asked.empty());

    Answer(QMessageBox::Ok, &text, &caption, &yes);
    ChooseFolder(c.dest);
    c.Item("Opera41")->trigger();
    QCOMPARE(c.asked, std::vector<int>{1});
    QCOMPARE(c.Menus(), QStringLiteral("++EE0101"));
    QCOMPARE(c.Owner(), c.id);

    // Another window takes it over: the next refresh of the list leaves the monitor stopped.
    c.fini.WriteInteger("Form", "translate", 43);
    c.capture->ReevaluateMonitor();
    QVERIFY(!c.capture->Capture().Monitor().Active());
    // Closing does not take the capture from that window.
    c.capture->WindowClosing();
    QCOMPARE(c.Owner(), std::int64_t{43});
  }

  void cancelledFolderDialogKeepsTheRunningCapture() {
    Capturing c;
    ChooseFolder(c.dest);
    c.Item("Korvane41")->trigger();
    QCOMPARE(c.Menus(), QStringLiteral("++EE1010"));

    ChooseFolder({});
    c.Item("Opera41")->trigger();
    QCOMPARE(c.Menus(), QStringLiteral("++EE1010"));
    QVERIFY(c.capture->Capture().Monitor().Active());
    QCOMPARE(c.capture->Capture().Destination(), c.dest);

    c.capture->WindowClosing();
    QCOMPARE(c.Owner(), std::int64_t{0});
    QVERIFY(!c.capture->Capture().Monitor().Active());
  }

  void failureToWatchShowsInTheStatusBar() {
    Capturing c;
    fs::remove_all(c.cache);
    ChooseFolder(c.dest);
    c.Item("Opera4")->trigger();
    QCOMPARE(c.Menus(), QStringLiteral("--dd0000"));
    QVERIFY(!c.capture->LastFailure().isEmpty());
    QVERIFY2(c.window.statusBar()->currentMessage().contains(c.capture->LastFailure()),
             qPrintable(c.window.statusBar()->currentMessage()));
  }

  // The real engine writes what a page loads into its own cache; the window started capturing
  // that cache into a folder: the song ends up there under its link's name, byte for byte.
  void mediaThePageLoadsEndUpNamedAfterTheirLink() {
    TestFolder folder;
    for (const char* table : {"mim.txt", "sgn.txt"})
      fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / table, folder / table);
    const std::string dest = folder / "songs";
    fs::create_directories(dest);
    RecordingLauncher launcher;
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.persistentProfile = true;  // a disk cache
    auto shell = std::make_unique<Shell>(o);

    const std::string song = std::string("ID3\x03\0\0\0\0\0\0", 10) + Bytes(400000, 3);
    Server()->WriteFile("cap/song.mp3", song);
    const std::string media = Server()->Url("/cap/song.mp3");
    Server()->WriteFile("capture.html",
                        "<html><head><title>Songs</title></head><body><div class=audioList>"
                        "<div class=audioSong title=\"Singer - Song\" url=\"" +
                            media + "\"></div><div class=audioTime>0:25</div></div></body></html>");
    MainWindow* w = shell->OpenWindow(At("vkontakte.test", "/capture.html").toStdString());
    auto& links = w->Host().Links();
    QTRY_VERIFY_WITH_TIMEOUT(links.AllShownLinks.size() == 1 && !links.AllShownLinks[0].Size.empty(), 20000);
    const ShownRow row = links.AllShownLinks[0];
    QCOMPARE(row.Size, std::to_string(song.size()));

    ChooseFolder(dest);
    w->findChild<QAction*>(QStringLiteral("Korvane41"))->trigger();
    QVERIFY(w->findChild<QMenu*>(QStringLiteral("N64"))->menuAction()->isChecked());

    w->Page()->runJavaScript(QStringLiteral("fetch('%1', {mode: 'no-cors'}).then(r => r.arrayBuffer())")
                                 .arg(QString::fromStdString(media)));
    const std::string named = dest + "/" + row.Title + (row.Info.empty() ? "" : " - " + row.Info) + ".mp3";
    QTRY_VERIFY2_WITH_TIMEOUT(ReadFile(named) == song, qPrintable(Listing(folder.Path())), 30000);
    // Copies under the cache's name ("…_0") went again after the rename. The engine may extend
    // an entry before it fills it, so an early copy can hold zeros where the song goes on; such
    // a copy is kept apart under a numbered name, as any copy that differs from its source.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (const auto& e : fs::directory_iterator(dest))
            if (e.is_regular_file() && e.path().filename().string().ends_with("_0")) return false;
          return true;
        }(),
        10000);
    w->close();
    QTRY_COMPARE(IniFile(folder / "FINI.ini").ReadInteger("Form", "translate", -1), std::int64_t{0});
    shell.reset();
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::CaptureWindowTest>(argc, argv);
}

#include "capture_window_test.moc"
