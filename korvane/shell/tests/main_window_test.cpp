// Korvane's main window on the real engine: its texts, its size, its first page, caught
// windows, intercepted addresses, the analysis of service pages, and the hand-over of a second
// start to the running process.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/files.h"
#include "common/open_in_new_window.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/shell/address_bar.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/rules/address_aliases.h"
#include "korvane/rules/shell_values.h"
#include "korvane/shell/help_page.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/single_instance.h"
#include "korvane/shell/start_arguments.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "korvane/transfer/handoff.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::At;
using korvane::shell::testing::Server;
using korvane::shell::testing::ShellOptionsIn;

namespace korvane::shell {
namespace {

// Returns an empty string when the file cannot be read, so a missing file and an empty one compare
// alike. handedOverAddressIsTheFirstPage relies on this when it checks that data.dat was taken.
std::string ReadFile(const std::string& path) { return ReadWholeFile(path).value_or(""); }

// Opens in binary mode and truncates, so "\r\n" is written byte for byte. The temporary stream
// closes at the end of the statement, so the text is on disk before the next line reads it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// One program folder, state folder and profile per test.
struct Program {
  // Serves as the program folder and the state folder. FINI.ini, data.dat, visited.txt and any
  // saved page are written here and read back by the tests.
  TestFolder folder;
  // Records what the shell asked to start in started. Its result field decides whether those
  // starts count as failed.
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;
  // Copied into the options only by Start, so it must be set before the first Open.
  bool interactive = false;

  // FINI.ini is written before any shell exists, so the shell's start reads it.
  explicit Program(const std::string& fini = {}) {
    if (!fini.empty()) WriteFile(folder / "FINI.ini", fini);
  }
  // Each call builds a fresh shell over the same folder and launcher, and replaces any earlier
  // one.
  Shell& Start() {
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.interactive = interactive;
    shell = std::make_unique<Shell>(o);
    return *shell;
  }
  // Starts the shell only once, so every later Open adds a window to the same shell's Windows().
  MainWindow* Open(const std::string& address) {
    if (!shell) Start();
    return shell->OpenWindow(address);
  }
  // The shell is destroyed first, while the launcher it was given and the folder it uses still
  // exist.
  ~Program() { shell.reset(); }
};

// A missing action yields "<missing name>" instead of a null dereference, so a failed comparison
// names the object it could not find.
QString ActionText(MainWindow* w, const char* name) {
  auto* a = w->findChild<QAction*>(QString::fromLatin1(name));
  return a ? a->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

QString MenuTitle(MainWindow* w, const char* name) {
  auto* m = w->findChild<QMenu*>(QString::fromLatin1(name));
  return m ? m->title() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Returns null when no action has that name; the tests call through it directly.
QAction* ActionOf(MainWindow* w, const char* name) {
  return w->findChild<QAction*>(QString::fromLatin1(name));
}

// The menu's items by name, "|" for a separator.
QStringList MenuLayout(MainWindow* w, const char* menu) {
  // The menu must exist. A submenu entry is listed by its menu's objectName, every other item by
  // its action's objectName.
  QStringList items;
  for (QAction* a : w->findChild<QMenu*>(QString::fromLatin1(menu))->actions())
    items << (a->isSeparator() ? QStringLiteral("|") : a->menu() ? a->menu()->objectName() : a->objectName());
  return items;
}

// Client size plus the native frame margins, so the window must have a window handle. For a
// default window this gives 840x630.
QSize Outer(QWidget* w) { return w->size().grownBy(w->windowHandle()->frameMargins()); }

// Only the temporary message counts; an empty string means no message is shown.
QString StatusText(MainWindow* w) { return w->statusBar()->currentMessage(); }

// Answers the next modal input dialog with text; its label is kept in label.
void AnswerInputDialog(const QString& text, QString* label) {
  // A trigger that opens the dialog blocks in the dialog's own event loop, so this must be armed
  // before the trigger; the timer fires inside that loop. If no input dialog is modal by then,
  // nothing happens and label keeps its old value.
  QTimer::singleShot(100, [text, label] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    *label = dialog->labelText();
    dialog->setTextValue(text);
    dialog->accept();
  });
}

// The address a window asked to open elsewhere: in a window of this process, or handed to a
// new program window through data.dat.
std::string OpenedElsewhere(Program& p) {
  // With more than one window, the last window's start address is taken. Otherwise it is the first
  // line of data.dat: "x\r\n" gives "x", and a missing file gives "".
  if (p.shell->Windows().size() > 1) return p.shell->Windows().back()->StartAddressText();
  std::string text = ReadFile(p.folder / "data.dat");
  return text.substr(0, text.find_first_of("\r\n"));
}

bool WaitForUrl(MainWindow* w, const QString& url, int ms = 15000) {
  // Compares the page URL's default string form, which shows percent-encoded UTF-8 decoded. It
  // also waits until the load has stopped.
  return QTest::qWaitFor([&] { return w->Page()->url().toString() == url && !w->Page()->isLoading(); }, ms);
}

}  // namespace

// Each slot builds its own Program, so windows, settings and recorded starts never carry from one
// test to the next. Only the files on the shared test server persist.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Written once for the whole run. Many tests load this page, and savePageWritesTheFile looks
    // for its "nothing here" text in the saved copy.
    Server()->WriteFile("blank.html",
                        "<html><head><title>blank</title></head><body>nothing here</body></html>");
  }

  void textsDefaultWithoutFile() {
    Program p;
    MainWindow* w = p.Open("about:blank");
    // The trailing spaces are part of the toolbar text, not of any configured value.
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
    // The refresh item is reached by Alt+F5.
    QCOMPARE(w->findChild<QAction*>("N41")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F5));
    // The empty pane: the engine is far newer than the warning's limit.
    QVERIFY(w->EmptyPanePage().contains(QStringLiteral("F.A.Q</a>.")));
    QVERIFY(!w->EmptyPanePage().contains(QStringLiteral("MS IE")));
    // Every start writes the version into the user store.
    QCOMPARE(QString::fromStdString(ReadRegistryValue(p.shell->Store(), "ver")), QStringLiteral("70003"));
  }

  void textsFromFile() {
    // Only keys under [tlbr] and [mm] are overridden. mmbwtmp supplies the "(video only)" suffix,
    // which appears in both the Mozilla and the Chrome items.
    Program p("[tlbr]\nback=Back\ngobn=Go\n[mm]\nmmbwtmp=(video only)\nmmf=File\nmm57=Clear list\n");
    MainWindow* w = p.Open("about:blank");
    // The file gives "Back"; the window adds the same two-space padding as in the default text.
    QCOMPARE(ActionText(w, "BtnBack"), QStringLiteral("Back  "));
    QCOMPARE(w->findChild<QToolButton*>("BtnGo")->text(), QStringLiteral("Go "));
    QCOMPARE(MenuTitle(w, "mmf"), QStringLiteral("File"));
    QCOMPARE(ActionText(w, "Mozilla3"), QStringLiteral("Mozilla (video only)"));
    QCOMPARE(ActionText(w, "Chrome2"), QStringLiteral("Chrome (video only)"));
    QCOMPARE(ActionText(w, "Chrome3"), QStringLiteral("Chrome"));
    QCOMPARE(ActionText(w, "N22"), QStringLiteral("Clear list"));
    QCOMPARE(MenuTitle(w, "mme"), QStringLiteral("Правка"));  // what the file lacks keeps its default
  }

  // The stored size is the outer one, frame included (the offscreen platform draws a thin one).
  void geometryWithinLimits() {
    {
      // Both stored values lie below 400, and the window comes out 400 by 400 outside. The inner
      // block ends this Program before the next one starts.
      Program p("[Form]\nWidth=300\nHeight=250\n");
      MainWindow* w = p.Open("about:blank");
      QCOMPARE(Outer(w).width(), 400);
      QCOMPARE(Outer(w).height(), 400);
    }
    // Without a [Form] section the outer size is 840x630.
    Program p;
    MainWindow* w = p.Open("about:blank");
    QCOMPARE(Outer(w).width(), 840);
    QCOMPARE(Outer(w).height(), 630);
    // resize sets the client size, but the stored width and height are outer ones, so they are
    // compared with Outer(w).
    w->resize(900, 700);
    // Written once the window holds still.
    QTRY_VERIFY_WITH_TIMEOUT(
        IniFile(p.folder / "FINI.ini").ReadInteger("Form", "Width", 0) == Outer(w).width(), 5000);
    QCOMPARE(IniFile(p.folder / "FINI.ini").ReadInteger("Form", "Height", 0), Outer(w).height());
    // Max is written as "0" for a window that is not maximized; "x" is returned only when the key
    // is absent.
    QCOMPARE(IniFile(p.folder / "FINI.ini").ReadString("Form", "Max", "x"), std::string("0"));
    w->close();
    // The translate key is written only once the window has closed, so the test polls for it.
    QTRY_COMPARE(IniFile(p.folder / "FINI.ini").ReadString("Form", "translate", "x"), std::string("0"));
  }

  // Menus as the window is built: separators, the hidden item, what starts disabled.
  void menusAtStart() {
    Program p;
    MainWindow* w = p.Open("about:blank");
    // N38 takes a place in the layout even though it is hidden. Separators appear as "|".
    QCOMPARE(MenuLayout(w, "PaneMenu"), (QStringList{"N20", "N3", "|", "N38", "N39", "PaneVantrel", "|",
                                                     "N50", "N22", "|", "N11", "N21"}));
    QVERIFY(!ActionOf(w, "N38")->isVisible());
    QCOMPARE(MenuLayout(w, "N24"), (QStringList{"N33", "|", "N16", "N23", "N15"}));
    // Nothing to sort, search or clear yet, and no capture to stop.
    for (const char* name : {"N27", "N17", "N18", "KRVIE", "Chrome2", "N57", "N65", "N21"})
      QVERIFY2(!ActionOf(w, name)->isEnabled(), name);
    // The splitter between the panes uses a 16-pixel handle.
    QCOMPARE(w->findChild<QSplitter*>()->handleWidth(), 16);
  }

  void findAnswersInTheStatusBar() {
    Server()->WriteFile("find.html", "<html><body>a needle in a haystack</body></html>");
    // The find dialog's prompt is the text of the item that opened it, so overriding mme1 and mme2
    // also changes the labels checked below.
    Program p("[mm]\nmme1=Find in page\nmme2=Find in pane\n");
    MainWindow* w = p.Open(At("page.test", "/find.html").toStdString());
    QVERIFY(WaitForUrl(w, At("page.test", "/find.html")));
    QString label;
    AnswerInputDialog(QStringLiteral("no such words"), &label);
    ActionOf(w, "mme1")->trigger();
    QCOMPARE(label, QStringLiteral("Find in page"));
    // The message starts with a space, like the launch-failure messages.
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(w), QStringLiteral(" Не найдено"), 5000);

    // Found: no message.
    w->statusBar()->clearMessage();
    QSignalSpy finished(w->Page(), &QWebEnginePage::findTextFinished);
    // Calls FindText directly, without a dialog, and spies on the engine's own signal to know when
    // the search ends.
    w->FindText(w->Page(), QStringLiteral("needle"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QCOMPARE(finished.at(0).at(0).value<QWebEngineFindTextResult>().numberOfMatches(), 1);
    // A successful find leaves the message cleared above untouched.
    QCOMPARE(StatusText(w), QString());

    AnswerInputDialog(QStringLiteral("nothing"), &label);
    // Only the label is checked here. The dialog is answered, but the search result in the pane is
    // not awaited.
    ActionOf(w, "mme2")->trigger();
    QCOMPARE(label, QStringLiteral("Find in pane"));
  }

  // Shown readable; typed back, the same address.
  void readableAddresses() {
    const struct {
      const char* address;
      const char* shown;
    } cases[] = {
        {"http://xn--e1afmkfd.xn--p1ai/%D0%BF?q=%D0%B0%20b", "http://пример.рф/п?q=а b"},
        {"http://xn--mnchen-3ya.de/", "http://münchen.de/"},
        // A Cyrillic "а" among Latin letters: a look-alike of apple.com stays punycode.
        {"http://xn--pple-43d.com/", "http://xn--pple-43d.com/"},
        // Escapes whose decoding would change the address stay.
        {"http://a.test/a%2Fb%25c%FF?x=1%2B2%26y", "http://a.test/a%2Fb%25c%FF?x=1%2B2%26y"},
        {"http://a.test/x#f%20", "http://a.test/x#f%20"},
        {"about:blank", "about:blank"},
    };
    for (const auto& c : cases) {
      // Each case makes a round trip: shown form, then navigation form, then fully encoded URL,
      // which must equal the original. For example, "%D0%B0%20b" in the query shows as "а b" and
      // comes back as the same escapes.
      const QUrl url(QString::fromLatin1(c.address));
      const QString shown = ReadableAddress(url);
      QCOMPARE(shown, QString::fromUtf8(c.shown));
      QCOMPARE(QUrl::fromUserInput(QString::fromStdString(rules::ToNavigationAddress(shown.toStdString())))
                   .toString(QUrl::FullyEncoded),
               url.toString(QUrl::FullyEncoded));
    }
  }

  void addressBoxFollowsPagesUnlessEdited() {
    Server()->WriteFile(
        "redirect.html",
        "<html><body><script>location.replace('/blank.html?after=1');</script></body></html>");
    Program p;
    MainWindow* w = p.Open("about:blank");
    QVERIFY(WaitForUrl(w, QStringLiteral("about:blank")));
    QLineEdit* box = w->AddressBox();
    // The unsent edit survives what the page shows meanwhile.
    box->setFocus();
    box->setText(QStringLiteral("typed but not sent"));
    // A QLineEdit's modified flag is set by typing but not by setText, so the test sets it by hand
    // to stand for a user edit.
    box->setModified(true);  // as typing leaves it
    // The page tries to show a new address, but the box keeps the pending edit.
    w->Addresses().ShowUnlessEditing(QStringLiteral("http://page.test/elsewhere"));
    QCOMPARE(box->text(), QStringLiteral("typed but not sent"));
    // Go sends it: the redirect's end shows, focus or not.
    box->setText(At("page.test", "/redirect.html"));
    box->setModified(true);
    // GoClicked navigates to the edited text. The script's location.replace then moves the page
    // on, and the box must end on that final address.
    w->GoClicked();
    QVERIFY(WaitForUrl(w, At("page.test", "/blank.html?after=1")));
    QTRY_COMPARE(box->text(), At("page.test", "/blank.html?after=1"));
    // Readable in the box, encoded for the analysis.
    MainWindow* other = p.Open("http://page.test/blank.html?q=%D0%B0%D0%B1");
    // The window was asked for the encoded query, but WaitForUrl compares the decoded string form,
    // "?q=аб".
    QVERIFY(WaitForUrl(other, QStringLiteral("http://page.test/blank.html?q=аб")));
    QTRY_COMPARE(other->AddressBox()->text(), QStringLiteral("http://page.test/blank.html?q=аб"));
    // CurrentPageAddress keeps the escapes that the box decodes.
    QCOMPARE(other->CurrentPageAddress(), std::string("http://page.test/blank.html?q=%D0%B0%D0%B1"));
  }

  void suggestionsFromEveryKeptAddress() {
    Program p;
    std::string visited;
    // The file lists site0 through site499, one per line. The tests treat the file's first line as
    // the newest entry, so site499 is the oldest.
    for (int i = 0; i < 500; ++i) visited += "http://site" + std::to_string(i) + ".test/page\n";
    WriteFile(p.folder / "visited.txt", visited);
    MainWindow* w = p.Open("about:blank");
    QLineEdit* box = w->AddressBox();
    box->setFocus();
    // Starts from an empty box so that only the typed characters match.
    box->clear();
    // The oldest kept address completes the box, its tail selected.
    QTest::keyClicks(box, QStringLiteral("site499"));
    QCOMPARE(box->text(), QStringLiteral("http://site499.test/page"));
    QCOMPARE(box->selectedText(), QStringLiteral(".test/page"));
    QCOMPARE(w->Addresses().Suggestions(), QStringList{QStringLiteral("http://site499.test/page")});
    QVERIFY(box->isModified());
    // Deleting the completed tail does not complete again.
    QTest::keyClick(box, Qt::Key_Backspace);
    // Backspace removes only the selected tail, and the box is not completed again.
    QCOMPARE(box->text(), QStringLiteral("http://site499"));
    // Every match counts, at most 100 are offered, newest first.
    box->clear();
    // "site4" matches 111 kept addresses: site4, site40–49 and site400–499.
    QTest::keyClicks(box, QStringLiteral("site4"));
    const QStringList offered = w->Addresses().Suggestions();
    QCOMPARE(offered.size(), AddressBar::kSuggestions);
    QCOMPARE(offered.front(), QStringLiteral("http://site4.test/page"));
    // Taken in file order, the first 100 matches are site4, site40–49 and site400–488: 1 + 10 + 89
    // = 100. site488 is therefore the last one offered.
    QCOMPARE(offered.back(), QStringLiteral("http://site488.test/page"));  // site4, site40-49, site400-488
  }

  void loadingShowsProgressAndStop() {
    Program p;
    MainWindow* w = p.Open("about:blank");
    QVERIFY(WaitForUrl(w, QStringLiteral("about:blank")));
    QAction* stop = ActionOf(w, "BtnStop");
    auto* progress = w->findChild<QLabel*>(QStringLiteral("LoadProgress"));
    // The first blank page may still be on its way.
    QTRY_VERIFY(!stop->isEnabled() && !progress->isVisible());
    // Seen from inside the load: the window's own handlers ran first.
    // A fast local page may report no figure between its start and its end, so the start is
    // what is always seen; a figure, when one comes, must be the one shown.
    bool seenLoading = false, allShown = true;
    // Qt calls slots in the order they were connected, so this runs after the window's own
    // handlers for the same signal. Events for paths other than /blank.html, such as a late
    // about:blank, are ignored.
    connect(w->Page(), &QWebEnginePage::loadingChanged, w, [&](const QWebEngineLoadingInfo& info) {
      if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus || info.url().path() != "/blank.html")
        return;
      seenLoading = true;
      allShown = allShown && stop->isEnabled() && progress->isVisible();
    });
    connect(w->Page(), &QWebEnginePage::loadProgress, w, [&](int percent) {
      // A figure of 100, or one arriving after loading has stopped, may meet a bar that has
      // already been cleared, so it is skipped.
      if (percent >= 100 || !w->Page()->isLoading()) return;
      allShown = allShown && stop->isEnabled() && progress->isVisible() &&
                 progress->text() == QStringLiteral("%1%").arg(percent);
    });
    // And as the load ends.
    bool ended = false, clearedAtEnd = false;
    connect(w->Page(), &QWebEnginePage::loadingChanged, w, [&](const QWebEngineLoadingInfo& info) {
      // Only the first success is judged. ended also releases the wait below.
      if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus || ended ||
          info.url().path() != "/blank.html")
        return;
      ended = true;
      clearedAtEnd = !stop->isEnabled() && !progress->isVisible();
    });
    w->Navigate(At("page.test", "/blank.html").toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(ended, 15000);
    QVERIFY(seenLoading);
    QVERIFY(allShown);
    QVERIFY(clearedAtEnd);
  }

  void fullScreenVideo() {
    Server()->WriteFile("video.html",
                        "<html><body style='margin:0'><div id=v style='width:100%;height:400px'"
                        " onclick='this.requestFullscreen()'>video</div></body></html>");
    Program p;
    MainWindow* w = p.Open(At("page.test", "/video.html").toStdString());
    QVERIFY(WaitForUrl(w, At("page.test", "/video.html")));
    // The view is found by its object name. Its focusProxy is the child widget that takes mouse
    // input and appears only after the page is shown, hence the wait.
    auto* view = w->findChild<QWebEngineView*>(QStringLiteral("Panel2"));
    QTRY_VERIFY(view->focusProxy());
    // The div fills the width and is 400 pixels high with no margin, so (20,20) lands on it. A
    // real click gives the user activation that the engine requires for requestFullscreen.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), 10000);
    QVERIFY(!w->menuBar()->isVisible());
    // In full screen both the menu bar and the first panel are hidden.
    QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Panel1"))->isVisible());
    // Leaving full screen comes from the page, and the menu bar must come back.
    w->Page()->runJavaScript(QStringLiteral("document.exitFullscreen()"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), 10000);
    QVERIFY(w->menuBar()->isVisible());
  }

  void savePageWritesTheFile() {
    Program p;
    // Set before Open, because Start copies it into the shell's options. Only then does the save
    // show a file dialog.
    p.interactive = true;
    MainWindow* w = p.Open(At("page.test", "/blank.html").toStdString());
    QVERIFY(WaitForUrl(w, At("page.test", "/blank.html")));
    const std::string target = p.folder / "saved.html";
    // Armed before the save is triggered, and waits 200 ms. If no file dialog is modal by then,
    // the suggested name is left as it is.
    QTimer::singleShot(200, [&target] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      dialog->selectFile(QString::fromStdString(target));
      static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept is protected
    });
    w->Page()->triggerAction(QWebEnginePage::SavePage);
    // The page, under the name chosen in the dialog (or the one it suggested).
    const auto saved = [&p] {
      // A file counts as the saved page if its name starts with "saved" or "blank" and it holds
      // blank.html's body text.
      for (const auto& e : std::filesystem::directory_iterator(p.folder.Path()))
        if (e.path().filename().string().starts_with("saved") ||
            e.path().filename().string().starts_with("blank"))
          if (ReadFile(e.path().string()).find("nothing here") != std::string::npos) return true;
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(saved(), 15000);
  }

  void failedStartsShowInTheStatusBar() {
    Program p;
    // Every start through this launcher now reports failure.
    p.launcher.result = false;
    MainWindow* w = p.Open("about:blank");
    ActionOf(w, "BtnVantrel")->trigger();
    // The message names the full path the shell tried, that is, the program folder plus "vantrel".
    QCOMPARE(StatusText(w), QString::fromStdString(" Не удалось запустить: " + (p.folder / "vantrel")));
    // A Dramlet that lies there but does not start.
    WriteFile(p.folder / "Dramlet", "#!/bin/sh\n");
    // The file exists and is executable by its owner. The start still fails because the launcher
    // reports failure, and the message has the same form.
    std::filesystem::permissions(p.folder / "Dramlet", std::filesystem::perms::owner_all);
    ActionOf(w, "BtnDramlet")->trigger();
    QCOMPARE(StatusText(w), QString::fromStdString(" Не удалось запустить: " + (p.folder / "Dramlet")));
  }

  void helpOpensThePageShippedBesideTheProgram() {
    // KORVANE_PROGRAM_DIR must point at the built program folder. The anchors checked next must
    // all be present in the shipped page.
    const QString shipped = QStringLiteral(KORVANE_PROGRAM_DIR "/help.html");
    QVERIFY(QFile::exists(shipped));
    const std::string text = ReadFile(shipped.toStdString());
    for (const char* part : {"id=\"menus\"", "id=\"files\"", "id=\"media\"", "id=\"watcher\"", "id=\"faq\""})
      QVERIFY2(text.find(part) != std::string::npos, part);

    Program p;
    MainWindow* w = p.Open("about:blank");
    const std::string help = "file://" + (p.folder / "help.html");
    ActionOf(w, "mmh1")->trigger();
    // The address is read either from a new window or from data.dat, whichever the shell used.
    QTRY_COMPARE(OpenedElsewhere(p), help);
    ActionOf(w, "mmh3")->trigger();
    // mmh3 opens the same page at its "faq" anchor.
    QTRY_COMPARE(OpenedElsewhere(p), help + "#faq");
    QCOMPARE(HelpPageAddress("/opt/k/", "faq"), std::string("file:///opt/k/help.html#faq"));
  }

  void commandLineAddresses() {
    TestFolder folder;
    WriteFile(folder / "page.html", "<html></html>");
    const QString here = QString::fromStdString(folder.Path());
    using V = std::vector<std::string>;
    // With neither a handed address nor arguments, the result is one empty address, not an empty
    // list.
    QCOMPARE(StartAddresses({}, {}, here), V{""});
    QCOMPARE(StartAddresses("http://handed.test/", {}, here), V{"http://handed.test/"});
    QCOMPARE(StartAddresses("http://handed.test/",
                            {QStringLiteral("a.test/x y"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("page.html"), QStringLiteral("https://b.test/")},
                            here),
             (V{"http://handed.test/", "http://a.test/x%20y", "file://" + (folder / "page.html"),
                "https://b.test/"}));
  }

  void handedOverAddressIsTheFirstPage() {
    // The homepage is set only to show that data.dat takes precedence over it.
    Program p("[mm]\nhomepage=" + At("home.test", "/blank.html").toStdString() + "\n");
    // Written with CRLF as a line ending.
    WriteFile(p.folder / "data.dat", At("start.test", "/blank.html").toStdString() + "\r\n");
    MainWindow* w = p.Open(TakeNewWindowAddress(p.folder.Path()));
    QVERIFY(WaitForUrl(w, At("start.test", "/blank.html")));
    // Taking the address empties data.dat.
    QCOMPARE(ReadFile(p.folder / "data.dat"), std::string());
    QCOMPARE(w->AddressBox()->text(), At("start.test", "/blank.html"));
    // An empty data.dat leaves the home page.
    MainWindow* second = p.Open(TakeNewWindowAddress(p.folder.Path()));
    QVERIFY(WaitForUrl(second, At("home.test", "/blank.html")));
  }

  void caughtWindowStartsANewProgramWindow() {
    // window.open runs during the page load, without a click.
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
    // The opener stays on its own page.
    QCOMPARE(w->Page()->url().toString(), At("page.test", "/popup.html"));
  }

  void quickNewWindowRequestsOpenEachAddressOnce() {
    Program p;
    p.Open(At("page.test", "/blank.html").toStdString());
    std::vector<std::string> asked;
    for (int i = 1; i <= 5; ++i) {
      // The ?v= suffix makes each of the five addresses distinct, so a lost or repeated request
      // shows up in the comparison.
      asked.push_back(At("v.test", "/blank.html").toStdString() + "?v=" + std::to_string(i));
      // All five requests go out back to back, before the event loop runs, through the running
      // shell's launch hook.
      QVERIFY(OpenInNewWindow(asked.back(), p.folder.Path(), p.folder.Path(), p.shell->Launch()));
    }
    // The first window plus one per request gives 6 windows.
    QTRY_COMPARE_WITH_TIMEOUT(p.shell->Windows().size(), std::size_t(6), 15000);
    std::vector<std::string> opened;
    for (std::size_t i = 1; i < 6; ++i) opened.push_back(p.shell->Windows()[i]->StartAddressText());
    // Windows after the first must match the requests one for one, in the order asked.
    QCOMPARE(opened, asked);
    QVERIFY(p.launcher.started.empty());
    QVERIFY(!ReadWholeFile(p.folder / "data.dat"));
  }

  void vantrelStartsFromTheToolBarAndThePaneMenu() {
    Program p;
    MainWindow* w = p.Open(At("page.test", "/blank.html").toStdString());
    w->findChild<QAction*>(QStringLiteral("BtnVantrel"))->trigger();
    w->findChild<QAction*>(QStringLiteral("PaneVantrel"))->trigger();
    // Both actions start the same file, "vantrel" in the program folder, which is also what the
    // last check pins the name to.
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
    // The server would serve this file if asked. The access log check below shows that it was
    // never requested.
    Server()->WriteFile("files/x.TORRENT", "d8:announce0:e");
    Program p;
    MainWindow* w = p.Open(At("page.test", "/torrent.html").toStdString());
    std::vector<std::string> handed;
    // Open returns before the page's scripts run, so the hook is in place before the delayed
    // click. The upper-case extension is still caught.
    w->handToDownloader = [&handed](const std::string& a) { handed.push_back(a); };
    QTRY_VERIFY_WITH_TIMEOUT(!handed.empty(), 15000);
    QCOMPARE(handed, std::vector<std::string>{At("page.test", "/files/x.TORRENT").toStdString()});
    // Leaves time for any navigation that might follow the click; the page must stay where it was.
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
    // An empty address opens the homepage from FINI.ini, which here is the audio page.
    MainWindow* w = p.Open({});
    auto& links = w->Host().Links();
    QTRY_COMPARE_WITH_TIMEOUT(links.PageLinks.RecordCount(), std::size_t(1), 15000);
    // The address is built from the onclick arguments: 4567 gives the cs4567 host, 890 gives u890,
    // and 'abcdef' gives the file name, abcdef.mp3.
    QCOMPARE(links.PageLinks.Field(0, LinkField::Address),
             std::string("http://cs4567.vkontakte.ru/u890/audio/abcdef.mp3"));
    // The title comes from the performer element.
    QCOMPARE(links.PageLinks.Field(0, LinkField::Title), std::string("Artist"));
    QCOMPARE(links.State(), LinkListState::Filled);

    w->Navigate(At("www.youtube.test", "/watch.html").toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(links.PageLinks.RecordCount(), std::size_t(2), 15000);
    QCOMPARE(links.PageLinks.Field(0, LinkField::Address), std::string("http://a.example/v?x=1&y=2"));
    // From the page title "YouTube - Clip", the second entry's title becomes "Clip (2)".
    QCOMPARE(links.PageLinks.Field(1, LinkField::Title), std::string("Clip (2)"));

    // A page no service claims drops the other page's entries as soon as it completes.
    w->Navigate(At("plain.test", "/blank.html").toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(links.PageLinks.Empty(), 5000);
    // Emptied, not merely empty: the state records that an earlier list was dropped.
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
          // runJavaScript answers asynchronously. Each poll asks again and waits 100 ms for the
          // reply before it compares.
          w->Page()->runJavaScript(QStringLiteral("document.getElementById('bad_browser').style.display"),
                                   [&display](const QVariant& v) { display = v.toString(); });
          QTest::qWait(100);
          return display == QStringLiteral("none");
        },
        15000));
    // The analysis records the address of the page whose notice it hid.
    QCOMPARE(w->Host().Analysis().BadBrowserPage, At("vkontakte.test", "/notice.html").toStdString());
  }

  void secondaryDocumentYieldsEntries() {
    // The page names its player document; the hidden secondary browser loads it.
    Server()->WriteFile("tv.html",
                        "<html><head><title>Clip page</title></head><body>"
                        "<script>var cnl_id = '7'; var obj_id = '42';</script></body></html>");
    // The secondary browser's request must carry obj=42 and cnl=7, taken from the page's obj_id
    // and cnl_id. The access log check below confirms this.
    Server()->WriteFile("xml/single.php",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<videos><video_task name=\"Клип\" "
                        "bigmp4=\"http://v.test/big.mp4\" file=\"http://v.test/f.flv\"/></videos>");
    Program p;
    MainWindow* w = p.Open(At("www.tvigle.test", "/tv.html").toStdString());
    auto& links = w->Host().Links();
    QTRY_COMPARE_WITH_TIMEOUT(links.PageLinks.RecordCount(), std::size_t(2), 15000);
    // The bigmp4 entry comes first, with " [HQ]" added to the name; the file entry follows.
    QCOMPARE(links.PageLinks.Field(0, LinkField::Title), std::string("Клип [HQ]"));
    QCOMPARE(links.PageLinks.Field(1, LinkField::Address), std::string("http://v.test/f.flv"));
    QVERIFY(Server()->AccessLog().find("/xml/single.php?obj=42&cnl=7") != std::string::npos);
  }

  void messageDialogRelabelsButtonsAndShowsPlainText() {
    QStringList seen;
    Qt::TextFormat format = Qt::RichText;
    // Runs inside the dialog's event loop. It records the format, the text and both button labels,
    // then presses Cancel.
    QTimer::singleShot(200, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      format = box->textFormat();
      seen << box->text() << box->button(QMessageBox::Ok)->text() << box->button(QMessageBox::Cancel)->text();
      box->button(QMessageBox::Cancel)->click();
    });
    // Each "___" becomes "\r\n". As the expected text shows, the trailing mark leaves nothing at
    // the end.
    const QString outside = QString::fromStdString(rules::ExpandLineMarks("<b>New</b> version___Install?___"));
    const int result = ShowMessageDialog(nullptr, outside, QStringLiteral("Korvane"), 0,
                                         {QStringLiteral("Да"), QStringLiteral("Нет")},
                                         QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(result, int(QMessageBox::Cancel));
    // Plain text, so the <b> tags are shown as written.
    QCOMPARE(format, Qt::PlainText);
    // The Ok and Cancel buttons keep their roles but show the labels passed in.
    QCOMPARE(seen, (QStringList{QStringLiteral("<b>New</b> version\r\nInstall?"), QStringLiteral("Да"),
                                QStringLiteral("Нет")}));
  }

  void secondStartHandsItsAddressOver() {
    // The process id makes the name unique to this run.
    const QString name = QStringLiteral("korvane-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    std::vector<std::string> opened;
    // opened is filled from the main thread's event loop, which the QTRY wait below keeps running.
    QVERIFY(running.Listen([&opened](const std::string& a) { opened.push_back(a); }));
    // -1 means the hand-over has not finished; 1 and 0 are its result.
    std::atomic<int> result{-1};
    // HandOver blocks, so it runs on its own thread while the main thread keeps serving the
    // listener.
    std::thread second([&] {
      SingleInstance other(name);
      result = other.HandOver("http://handed.test/a b") ? 1 : 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(result != -1, 10000);
    second.join();
    QCOMPARE(result.load(), 1);
    // The address reaches the listener unchanged, space included.
    QCOMPARE(opened, std::vector<std::string>{"http://handed.test/a b"});
    // Nobody listening: the start becomes the running process itself.
    SingleInstance lonely(name + QStringLiteral("-none"));
    // With no listener under that name, HandOver returns false once 500 ms have passed.
    QVERIFY(!lonely.HandOver("x", 500));
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  // RunEngineTests runs every private slot of MainWindowTest and returns its exit code.
  return korvane::shell::testing::RunEngineTests<korvane::shell::MainWindowTest>(argc, argv);
}

#include "main_window_test.moc"
