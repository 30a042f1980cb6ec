// Korvane's main window on the real engine: its texts, its size, its first page, caught
// windows, intercepted addresses, the analysis of service pages, and the hand-over of a second
// start to the running process.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineProfile>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/files.h"
#include "common/open_in_new_window.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/core/shell_values.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/single_instance.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/transfer/handoff.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::At;
using korvane::shell::testing::Server;

namespace korvane::shell {
namespace {

std::string ReadFile(const std::string& path) { return ReadWholeFile(path).value_or(""); }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One program folder, state folder and profile per test.
struct Program {
  TestFolder folder;
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;

  explicit Program(const std::string& fini = {}) {
    if (!fini.empty()) WriteFile(folder / "FINI.ini", fini);
  }
  Shell& Start() {
    ShellOptions o;
    o.programFolder = o.stateFolder = o.dataFolder = folder.Path();
    o.userStorePath = folder / "user.ini";
    o.engineCacheFolder = folder / "cache/";
    o.persistentProfile = false;
    o.interactive = false;
    o.launcher = &launcher;
    shell = std::make_unique<Shell>(o);
    return *shell;
  }
  MainWindow* Open(const std::string& address) {
    if (!shell) Start();
    return shell->OpenWindow(address);
  }
  ~Program() { shell.reset(); }
};

QString ActionText(MainWindow* w, const char* name) {
  auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
  return a ? a->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

QString MenuTitle(MainWindow* w, const char* name) {
  auto* m = w->findChild<QMenu*>(QString::fromLatin1(name));
  return m ? m->title() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

bool WaitForUrl(MainWindow* w, const QString& url, int ms = 15000) {
  return QTest::qWaitFor([&] { return w->Page()->url().toString() == url && !w->Page()->isLoading(); }, ms);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    Server()->WriteFile("blank.html",
                        "<html><head><title>blank</title></head><body>nothing here</body></html>");
  }

  void textsDefaultWithoutFile() {
    Program p;
    MainWindow* w = p.Open("about:blank");
    QCOMPARE(ActionText(w, "BtnBack"), QStringLiteral("Назад  "));
    QCOMPARE(w->findChild<QAction*>("BtnForward")->toolTip(), QStringLiteral("Вперед"));
    QCOMPARE(w->findChild<QToolButton*>("BtnGo")->text(), QStringLiteral("Переход "));
    QCOMPARE(w->findChild<QLabel*>("AddressLabel")->text(), QStringLiteral("Адрес:"));
    QCOMPARE(MenuTitle(w, "mmf"), QStringLiteral("Файл"));
    QCOMPARE(MenuTitle(w, "N1"), QStringLiteral("Окно ссылок"));
    QCOMPARE(ActionText(w, "N41"), QStringLiteral("Обновить"));
    QCOMPARE(ActionText(w, "Mozilla1"), QStringLiteral("Mozilla (только видео)"));
    QCOMPARE(ActionText(w, "Mozilla2"), QStringLiteral("Mozilla"));
    QCOMPARE(ActionText(w, "IExplorer"), QStringLiteral("IE/Korvane"));
    QCOMPARE(MenuTitle(w, "N39"), QStringLiteral("Найти в кэше"));
    QCOMPARE(ActionText(w, "N41"), QStringLiteral("Обновить"));
    QCOMPARE(w->findChild<QAction*>("N41")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F5));
    // The empty pane: the engine is far newer than the warning's limit.
    QVERIFY(w->EmptyPanePage().contains(QStringLiteral("F.A.Q</a>.")));
    QVERIFY(!w->EmptyPanePage().contains(QStringLiteral("MS IE")));
    // Every start writes the version into the user store.
    QCOMPARE(QString::fromStdString(ReadRegistryValue(p.shell->Store(), "ver")), QStringLiteral("70003"));
  }

  void textsFromFile() {
    Program p("[tlbr]\nback=Back\ngobn=Go\n[mm]\nmmbwtmp=(video only)\nmmf=File\nmm57=Clear list\n");
    MainWindow* w = p.Open("about:blank");
    QCOMPARE(ActionText(w, "BtnBack"), QStringLiteral("Back  "));
    QCOMPARE(w->findChild<QToolButton*>("BtnGo")->text(), QStringLiteral("Go "));
    QCOMPARE(MenuTitle(w, "mmf"), QStringLiteral("File"));
    QCOMPARE(ActionText(w, "Mozilla3"), QStringLiteral("Mozilla (video only)"));
    QCOMPARE(ActionText(w, "Chrome2"), QStringLiteral("Chrome (video only)"));
    QCOMPARE(ActionText(w, "Chrome3"), QStringLiteral("Chrome"));
    QCOMPARE(ActionText(w, "N22"), QStringLiteral("Clear list"));
    QCOMPARE(MenuTitle(w, "mme"), QStringLiteral("Правка"));  // what the file lacks keeps its default
  }

  void geometryWithinLimits() {
    {
      Program p("[Form]\nWidth=300\nHeight=250\n");
      MainWindow* w = p.Open("about:blank");
      QCOMPARE(w->width(), 400);
      QCOMPARE(w->height(), 400);
    }
    Program p;
    MainWindow* w = p.Open("about:blank");
    QCOMPARE(w->width(), 840);
    QCOMPARE(w->height(), 630);
    w->resize(900, 700);
    // Written once the window holds still.
    QTRY_VERIFY_WITH_TIMEOUT(
        IniFile(p.folder / "FINI.ini").ReadInteger("Form", "Width", 0) == w->frameGeometry().width(), 5000);
    QCOMPARE(IniFile(p.folder / "FINI.ini").ReadInteger("Form", "Height", 0), w->frameGeometry().height());
    w->close();
    QTRY_COMPARE(IniFile(p.folder / "FINI.ini").ReadString("Form", "translate", "x"), std::string("0"));
  }

  void handedOverAddressIsTheFirstPage() {
    Program p("[mm]\nhomepage=" + At("home.test", "/blank.html").toStdString() + "\n");
    WriteFile(p.folder / "data.dat", At("start.test", "/blank.html").toStdString() + "\r\n");
    MainWindow* w = p.Open(TakeNewWindowAddress(p.folder.Path()));
    QVERIFY(WaitForUrl(w, At("start.test", "/blank.html")));
    QCOMPARE(ReadFile(p.folder / "data.dat"), std::string());
    QCOMPARE(w->AddressBox()->text(), At("start.test", "/blank.html"));
    // An empty data.dat leaves the home page.
    MainWindow* second = p.Open(TakeNewWindowAddress(p.folder.Path()));
    QVERIFY(WaitForUrl(second, At("home.test", "/blank.html")));
  }

  void caughtWindowStartsANewProgramWindow() {
    Server()->WriteFile(
        "popup.html",
        "<html><body>opener<script>window.open('http://other.test/x.html');</script></body></html>");
    Program p;
    MainWindow* w = p.Open(At("page.test", "/popup.html").toStdString());
    // A new main window of this process (no data.dat, no new process).
    QTRY_COMPARE_WITH_TIMEOUT(p.shell->Windows().size(), std::size_t(2), 15000);
    QCOMPARE(p.shell->Windows()[1]->StartAddressText(), std::string("http://other.test/x.html"));
    QVERIFY(p.launcher.started.empty());
    QVERIFY(!ReadWholeFile(p.folder / "data.dat"));
    QCOMPARE(w->Page()->url().toString(), At("page.test", "/popup.html"));
  }

  void quickNewWindowRequestsOpenEachAddressOnce() {
    Program p;
    p.Open(At("page.test", "/blank.html").toStdString());
    std::vector<std::string> asked;
    for (int i = 1; i <= 5; ++i) {
      asked.push_back(At("v.test", "/blank.html").toStdString() + "?v=" + std::to_string(i));
      QVERIFY(OpenInNewWindow(asked.back(), p.folder.Path(), p.folder.Path(), p.shell->Launch()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(p.shell->Windows().size(), std::size_t(6), 15000);
    std::vector<std::string> opened;
    for (std::size_t i = 1; i < 6; ++i) opened.push_back(p.shell->Windows()[i]->StartAddressText());
    QCOMPARE(opened, asked);
    QVERIFY(p.launcher.started.empty());
    QVERIFY(!ReadWholeFile(p.folder / "data.dat"));
  }

  void vantrelStartsFromTheToolBarAndThePaneMenu() {
    Program p;
    MainWindow* w = p.Open(At("page.test", "/blank.html").toStdString());
    w->findChild<QAction*>(QStringLiteral("BtnVantrel"))->trigger();
    w->findChild<QAction*>(QStringLiteral("PaneVantrel"))->trigger();
    const std::string vantrel = p.folder / std::string(VantrelExecutableName);
    QCOMPARE(p.launcher.started, (std::vector<std::string>{vantrel, vantrel}));
    QCOMPARE(VantrelExecutableName, std::string_view("vantrel"));
  }

  void interceptedAddressGoesToTheDownloader() {
    Server()->WriteFile(
        "torrent.html",
        "<html><body><a id=t href='/files/x.TORRENT'>get</a>"
        "<script>setTimeout(function () { document.getElementById('t').click(); }, 50);</script>"
        "</body></html>");
    Server()->WriteFile("files/x.TORRENT", "d8:announce0:e");
    Program p;
    MainWindow* w = p.Open(At("page.test", "/torrent.html").toStdString());
    std::vector<std::string> handed;
    w->handToDownloader = [&handed](const std::string& a) { handed.push_back(a); };
    QTRY_VERIFY_WITH_TIMEOUT(!handed.empty(), 15000);
    QCOMPARE(handed, std::vector<std::string>{At("page.test", "/files/x.TORRENT").toStdString()});
    QTest::qWait(300);
    QCOMPARE(w->Page()->url().toString(), At("page.test", "/torrent.html"));
    QVERIFY(Server()->AccessLog().find("x.TORRENT") == std::string::npos);
  }

  void servicePagesYieldEntriesAndOthersClearThem() {
    Server()->WriteFile(
        "audio.html",
        "<html><head><title>Audio</title></head><body><table>"
        "<tr><td><img onclick=\"return operate(123,4567,890,'abcdef',215);\" src=\"play.gif\"></td>"
        "<td class=info><b id=\"performer1\">Artist</b> - <span id=\"title1\">Song</span>"
        "<div class=\"duration\">3:35</div></td></tr></table></body></html>");
    Server()->WriteFile(
        "watch.html",
        "<html><head><title>YouTube - Clip</title></head><body><script>\n"
        "var swfArgs = {\"video_id\": \"abc\", \"fmt_url_map\": \"34|http:\\/\\/a.example\\/v?x=1\\u0026y=2,"
        "18|http:\\/\\/b.example\\/v\"};\n</script></body></html>");
    Program p("[mm]\nhomepage=" + At("vkontakte.test", "/audio.html").toStdString() + "\n");
    MainWindow* w = p.Open({});
    auto& links = w->Host().Links();
    QTRY_COMPARE_WITH_TIMEOUT(links.PageLinks.RecordCount(), std::size_t(1), 15000);
    QCOMPARE(links.PageLinks.Field(0, LinkField::Address),
             std::string("http://cs4567.vkontakte.ru/u890/audio/abcdef.mp3"));
    QCOMPARE(links.PageLinks.Field(0, LinkField::Title), std::string("Artist"));
    QCOMPARE(links.State(), LinkListState::Filled);

    w->Navigate(At("www.youtube.test", "/watch.html").toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(links.PageLinks.RecordCount(), std::size_t(2), 15000);
    QCOMPARE(links.PageLinks.Field(0, LinkField::Address), std::string("http://a.example/v?x=1&y=2"));
    QCOMPARE(links.PageLinks.Field(1, LinkField::Title), std::string("Clip (2)"));

    // A page no service claims drops the other page's entries as soon as it completes.
    w->Navigate(At("plain.test", "/blank.html").toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(links.PageLinks.Empty(), 5000);
    QCOMPARE(links.State(), LinkListState::Emptied);
  }

  void outdatedBrowserNoticeIsHidden() {
    Server()->WriteFile("notice.html",
                        "<html><head><title>VK</title></head><body><div>x</div>"
                        "<div id=\"bad_browser\">Your browser is outdated</div></body></html>");
    Program p;
    MainWindow* w = p.Open(At("vkontakte.test", "/notice.html").toStdString());
    QString display;
    QVERIFY(QTest::qWaitFor(
        [&] {
          w->Page()->runJavaScript(QStringLiteral("document.getElementById('bad_browser').style.display"),
                                   [&display](const QVariant& v) { display = v.toString(); });
          QTest::qWait(100);
          return display == QStringLiteral("none");
        },
        15000));
    QCOMPARE(w->Host().Analysis().BadBrowserPage, At("vkontakte.test", "/notice.html").toStdString());
  }

  void secondaryDocumentYieldsEntries() {
    // The page names its player document; the hidden secondary browser loads it.
    Server()->WriteFile("tv.html",
                        "<html><head><title>Clip page</title></head><body>"
                        "<script>var cnl_id = '7'; var obj_id = '42';</script></body></html>");
    Server()->WriteFile("xml/single.php",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<videos><video_task name=\"Клип\" "
                        "bigmp4=\"http://v.test/big.mp4\" file=\"http://v.test/f.flv\"/></videos>");
    Program p;
    MainWindow* w = p.Open(At("www.tvigle.test", "/tv.html").toStdString());
    auto& links = w->Host().Links();
    QTRY_COMPARE_WITH_TIMEOUT(links.PageLinks.RecordCount(), std::size_t(2), 15000);
    QCOMPARE(links.PageLinks.Field(0, LinkField::Title), std::string("Клип [HQ]"));
    QCOMPARE(links.PageLinks.Field(1, LinkField::Address), std::string("http://v.test/f.flv"));
    QVERIFY(Server()->AccessLog().find("/xml/single.php?obj=42&cnl=7") != std::string::npos);
  }

  void messageDialogRelabelsButtonsAndShowsPlainText() {
    QStringList seen;
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(200, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      format = box->textFormat();
      seen << box->text() << box->button(QMessageBox::Ok)->text() << box->button(QMessageBox::Cancel)->text();
      box->button(QMessageBox::Cancel)->click();
    });
    const QString outside = QString::fromStdString(ExpandLineMarks("<b>New</b> version___Install?___"));
    const int result = ShowMessageDialog(nullptr, outside, QStringLiteral("Korvane"), 0,
                                         {QStringLiteral("Да"), QStringLiteral("Нет")},
                                         QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(result, int(QMessageBox::Cancel));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(seen, (QStringList{QStringLiteral("<b>New</b> version\r\nInstall?"), QStringLiteral("Да"),
                                QStringLiteral("Нет")}));
  }

  void secondStartHandsItsAddressOver() {
    const QString name = QStringLiteral("korvane-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    std::vector<std::string> opened;
    QVERIFY(running.Listen([&opened](const std::string& a) { opened.push_back(a); }));
    std::atomic<int> result{-1};
    std::thread second([&] {
      SingleInstance other(name);
      result = other.HandOver("http://handed.test/a b") ? 1 : 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 10000);
    second.join();
    QCOMPARE(result.load(), 1);
    QCOMPARE(opened, std::vector<std::string>{"http://handed.test/a b"});
    // Nobody listening: the start becomes the running process itself.
    SingleInstance lonely(name + QStringLiteral("-none"));
    QVERIFY(!lonely.HandOver("x", 500));
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::MainWindowTest>(argc, argv);
}

#include "main_window_test.moc"
