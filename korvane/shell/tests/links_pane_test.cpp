// The links pane in a real main window on the real engine: a service page's media, served by a
// local nginx, end up in the pane with their probed sizes; a click hands the entry over exactly;
// the pane menu acts on the entry under the cursor; the pane never navigates; long lists show.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/launcher.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/links_pane.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::At;
using korvane::shell::testing::Server;
using korvane::shell::testing::ShellOptionsIn;

namespace korvane::shell {
namespace {

std::string ReadFile(const std::string& path) { return ReadWholeFile(path).value_or(""); }

// A program folder with the tables probing reads, its own state and a recording launcher.
struct Program {
  TestFolder folder;
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;

  explicit Program(bool probe = true) {
    for (const char* table : {"mim.txt", "sgn.txt"})
      std::filesystem::copy_file(std::filesystem::path(KORVANE_PROGRAM_DIR) / table, folder / table);
    // Dramlet lies beside the program: clicked rows are handed to it.
    std::ofstream(folder / "Dramlet") << "#!/bin/sh\n";
    std::filesystem::permissions(folder / "Dramlet", std::filesystem::perms::owner_all);
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.probe = probe;
    shell = std::make_unique<Shell>(o);
  }
  ~Program() { shell.reset(); }
};

LinksPane* PaneOf(MainWindow* w) { return w->findChild<LinksPane*>(); }

// Runs a script in the pane's isolated world and waits for its value.
QVariant PaneEval(MainWindow* w, const QString& script) {
  std::optional<QVariant> result;
  PaneOf(w)->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                   [&result](const QVariant& v) { result = v; });
  (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
  return result.value_or(QVariant());
}

QString PaneHtml(MainWindow* w) {
  return PaneEval(w, QStringLiteral("document.documentElement.outerHTML")).toString();
}

// The centre of the pane element with that id, in the view's coordinates.
QPoint CentreOf(MainWindow* w, const QString& id) {
  const QVariantList r =
      PaneEval(w, QStringLiteral("(function () { var e = document.getElementById('%1'); if (!e) return [];"
                                 " e.scrollIntoView(); var r = e.getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                      .arg(id))
          .toList();
  if (r.size() != 2) return {-1, -1};
  return QPoint(qRound(r[0].toDouble()), qRound(r[1].toDouble()));
}

void Click(MainWindow* w, const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = PaneOf(w)->focusProxy();
  QTest::mouseMove(target, at);
  QTest::mousePress(target, button, {}, at);
  QTest::mouseRelease(target, button, {}, at);
}

// Fields of the link line in "d.dat": address, "1", title, page, kind.
std::vector<std::string> HandOffFields(const std::string& dat) {
  std::vector<std::string> out;
  if (dat.size() < 3 + 12 || dat.compare(0, 3, "1\r\n") != 0) return out;
  std::string line = dat.substr(3);
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) return out;
  line.resize(line.size() - 2);
  const std::string r = line.substr(0, 11);
  if (line[11] != '@') return out;
  std::string rest = line.substr(12);
  for (std::size_t at; (at = rest.find(r)) != std::string::npos; rest.erase(0, at + r.size()))
    out.push_back(rest.substr(0, at));
  out.push_back(rest);
  return out;
}

std::string Media(const std::string& path) { return Server()->Url(path); }

QWebEngineView* PageViewOf(MainWindow* w) {
  for (auto* view : w->findChildren<QWebEngineView*>())
    if (view->page() == w->Page()) return view;
  return nullptr;
}

// Runs a script in the page's own (main) world and waits for its value.
QVariant PageEval(MainWindow* w, const QString& script) {
  std::optional<QVariant> result;
  w->Page()->runJavaScript(script, [&result](const QVariant& v) { result = v; });
  (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
  return result.value_or(QVariant());
}

// A click of the user's own (a trusted event) on the page element with that id.
void UserClick(MainWindow* w, const QString& id) {
  const QVariantList r =
      PageEval(w,
               QStringLiteral("(function () { var r = document.getElementById('%1').getBoundingClientRect();"
                              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                   .arg(id))
          .toList();
  QVERIFY(r.size() == 2);
  const QPoint at(qRound(r[0].toDouble()), qRound(r[1].toDouble()));
  QWidget* target = PageViewOf(w)->focusProxy();
  QTest::mouseMove(target, at);
  QTest::mousePress(target, Qt::LeftButton, {}, at);
  QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

bool PageShows(MainWindow* w, const char* path) {
  return QTest::qWaitFor(
      [&] { return !w->Page()->isLoading() && w->Page()->url().path() == QLatin1String(path); }, 15000);
}

}  // namespace

class LinksPaneTest : public QObject {
  Q_OBJECT

  // A service page listing two songs whose files the local server holds.
  QString ServePlaylist() {
    Server()->WriteFile("m/one.mp3", std::string(1572864, 'a'));
    Server()->WriteFile("m/two.mp3", std::string(3000, 'b'));
    Server()->WriteFile("songs.html",
                        "<html><head><title>Songs</title></head><body><div class=audioList>"
                        "<div class=audioSong title=\"Artist - One\" url=\"" +
                            Media("/m/one.mp3") +
                            "\"></div>"
                            "<div class=audioTime>3:45</div>"
                            "<div class=audioSong title=\"Artist - Two &amp; more\" url=\"" +
                            Media("/m/two.mp3") +
                            "\"></div>"
                            "<div class=audioTime>0:05</div></div></body></html>");
    return At("vkontakte.test", "/songs.html");
  }

  // Opens the playlist and waits until both entries are probed and the pane shows them.
  MainWindow* OpenProbed(Program& p) {
    MainWindow* w = p.shell->OpenWindow(ServePlaylist().toStdString());
    auto& links = w->Host().Links();
    const bool probed = QTest::qWaitFor(
        [&] {
          return links.AllShownLinks.size() == 2 && !links.AllShownLinks[0].Size.empty() &&
                 !links.AllShownLinks[1].Size.empty() && w->Pane().Probes().Idle() && !PaneOf(w)->Loading();
        },
        60000);  // a ceiling only: a loaded machine starts the engine slowly
    return probed ? w : nullptr;
  }

 private slots:
  void probedSizesReachThePane() {
    Program p;
    MainWindow* w = OpenProbed(p);
    QVERIFY(w);
    const QString html = PaneHtml(w);
    QVERIFY2(html.contains(QStringLiteral("<td class=\"r\">1.50&nbsp;М</td>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<td class=\"r\">2&nbsp;Кб</td>")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral(">Artist - Two &amp; more</a>")));
    QCOMPARE(PaneOf(w)->CurrentAddress().scheme(), QStringLiteral("korvane-pane"));
    // The probes asked the server, once per file.
    const std::string log = Server()->AccessLog();
    QVERIFY(log.find("/m/one.mp3") != std::string::npos);
    QVERIFY(log.find("/m/two.mp3") != std::string::npos);
  }

  void clickHandsTheEntryOverAndThePaneStays() {
    Program p;
    MainWindow* w = OpenProbed(p);
    QVERIFY(w);
    const QUrl shown = PaneOf(w)->page()->url();
    const std::string dat = p.folder / "d.dat";

    // "Использовать Dramlet" is on by default: the row goes to Dramlet through d.dat.
    const QPoint first = CentreOf(w, QStringLiteral("lst1"));
    QVERIFY(first.x() >= 0);
    Click(w, first);
    QTRY_VERIFY_WITH_TIMEOUT(!p.launcher.started.empty(), 10000);
    QCOMPARE(p.launcher.started, std::vector<std::string>{p.folder / "Dramlet"});
    const auto& row = w->Host().Links().ShownLinks[0];
    const std::vector<std::string> expected = {Media("/m/one.mp3"), "1", "Artist - One",
                                               ServePlaylist().toStdString(),
                                               row.Kind.empty() ? "-" : row.Kind};
    QCOMPARE(HandOffFields(ReadFile(dat)), expected);

    // With it off, the entry opens in a new window of this process.
    w->findChild<QAction*>(QStringLiteral("Dml"))->setChecked(false);
    Click(w, CentreOf(w, QStringLiteral("lst2")));
    QTRY_COMPARE_WITH_TIMEOUT(p.shell->Windows().size(), std::size_t(2), 10000);
    QCOMPARE(p.shell->Windows()[1]->StartAddressText(), Media("/m/two.mp3"));
    QCOMPARE(p.launcher.started.size(), std::size_t(1));

    // Clicks act only through the handler: the pane is still on its own page and opened nothing else.
    QTest::qWait(300);
    QCOMPARE(PaneOf(w)->page()->url(), shown);
    QCOMPARE(p.shell->Windows().size(), std::size_t(2));
  }

  void paneMenuActsOnTheEntryUnderTheCursor() {
    Program p;
    MainWindow* w = OpenProbed(p);
    QVERIFY(w);
    auto* menu = w->findChild<QMenu*>(QStringLiteral("PaneMenu"));
    QVERIFY(menu);
    auto* copyAddress = w->findChild<QAction*>(QStringLiteral("N3"));
    auto* remove = w->findChild<QAction*>(QStringLiteral("N50"));
    auto* copyText = w->findChild<QAction*>(QStringLiteral("N20"));

    Click(w, CentreOf(w, QStringLiteral("lst2")), Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 10000);
    QCOMPARE(w->Pane().MenuRow(), 1);
    QVERIFY(copyAddress->isEnabled());
    QVERIFY(remove->isEnabled());
    QVERIFY(!copyText->isEnabled());
    menu->hide();
    copyAddress->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), Media("/m/two.mp3"));

    remove->trigger();
    auto& links = w->Host().Links();
    QCOMPARE(links.PageLinks.RecordCount(), std::size_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    const QString html = PaneHtml(w);
    QVERIFY(!html.contains(QStringLiteral("two.mp3")));
    QVERIFY(html.contains(QStringLiteral("one.mp3")));

    // Off the entries the row-bound items are off.
    Click(w, QPoint(PaneOf(w)->width() - 5, PaneOf(w)->height() - 5), Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 10000);
    QCOMPARE(w->Pane().MenuRow(), -1);
    QVERIFY(!copyAddress->isEnabled());
    QVERIFY(!remove->isEnabled());
    menu->hide();

    // Clearing shows the empty-pane page.
    w->findChild<QAction*>(QStringLiteral("N22"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(PaneHtml(w).contains(QStringLiteral("F.A.Q</a>.")), 10000);
    QCOMPARE(links.State(), LinkListState::Emptied);
  }

  // Probe results redrew the pane between a click and its arrival, and the click's row number
  // then named another entry. A click belongs to the page it was made on and to its address.
  void aClickOnAReplacedPageHandsOffNothing() {
    Program p;
    MainWindow* w = OpenProbed(p);
    QVERIFY(w);
    auto& links = w->Host().Links();
    // The click runs in the page shown now; before its message is back the pane shows the rows
    // in the other order (ascending, then descending: Two, One).
    links.Sort(SortKey::Performer);
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    // (Its default action is held back: the pane's own navigation is not what is tested.)
    PaneOf(w)->page()->runJavaScript(
        QStringLiteral("(function () { var a = document.getElementById('lst1');"
                       " a.addEventListener('click', function (e) { e.preventDefault(); });"
                       " a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true})); })()"),
        QWebEngineScript::ApplicationWorld);
    links.Sort(SortKey::Performer);
    QCOMPARE(links.ShownLinks[0].Address, Media("/m/two.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);

    // A click that names a row whose address is no longer the clicked one.
    auto* bridge = PaneOf(w)->findChild<PaneBridge*>();
    QVERIFY(bridge);
    bridge->clicked(QStringLiteral("lst1"), QString::fromStdString(Media("/m/one.mp3")),
                    PaneOf(w)->CurrentAddress().toString());
    // The same click on its own row goes through: all before it have been seen by then.
    bridge->clicked(QStringLiteral("lst2"), QString::fromStdString(Media("/m/one.mp3")),
                    PaneOf(w)->CurrentAddress().toString());
    QTRY_VERIFY_WITH_TIMEOUT(!p.launcher.started.empty(), 10000);
    QTest::qWait(300);
    QCOMPARE(p.launcher.started.size(), std::size_t(1));
    QCOMPARE(HandOffFields(ReadFile(p.folder / "d.dat")).at(0), Media("/m/one.mp3"));
  }

  void paneMenuKeepsTheAddressItOpenedOn() {
    Program p;
    MainWindow* w = OpenProbed(p);
    QVERIFY(w);
    auto* menu = w->findChild<QMenu*>(QStringLiteral("PaneMenu"));
    auto* copyAddress = w->findChild<QAction*>(QStringLiteral("N3"));
    auto* remove = w->findChild<QAction*>(QStringLiteral("N50"));
    auto& links = w->Host().Links();
    Click(w, CentreOf(w, QStringLiteral("lst1")), Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 10000);
    QCOMPARE(w->Pane().MenuRow(), 0);
    menu->hide();
    // Redrawn in the other order while the menu was open: the commands still mean "One".
    links.Sort(SortKey::Performer);
    links.Sort(SortKey::Performer);
    QCOMPARE(links.ShownLinks[0].Address, Media("/m/two.mp3"));
    copyAddress->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), Media("/m/one.mp3"));
    remove->trigger();
    QCOMPARE(links.PageLinks.RecordCount(), std::size_t(1));
    QCOMPARE(links.PageLinks.Field(0, LinkField::Address), Media("/m/two.mp3"));
    // Gone: the commands act on nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    copyAddress->trigger();
    remove->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(links.PageLinks.RecordCount(), std::size_t(1));
  }

  void thousandsOfLinksStillShow() {
    Program p(false);
    MainWindow* w = p.shell->OpenWindow("about:blank");
    auto& links = w->Host().Links();
    const int n = 6000;
    const std::string title(300, 'x');  // about 3 MB of rows: above what setHtml takes
    for (int i = 0; i < n; ++i)
      links.AddMediaLink(title, "", "http://media.test/" + std::to_string(i) + ".flv", "", "", "about:blank",
                         "-", "", true);
    links.RefreshInCurrentState();
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 30000);
    QCOMPARE(PaneEval(w, QStringLiteral("document.getElementsByTagName('a').length")).toInt(), n);
    QCOMPARE(
        PaneEval(w, QStringLiteral("document.getElementById('lst6000').getAttribute('href')")).toString(),
        QStringLiteral("http://media.test/5999.flv"));
  }

  void scrollPositionSurvivesARedraw() {
    Program p(false);
    MainWindow* w = p.shell->OpenWindow("about:blank");
    auto& links = w->Host().Links();
    for (int i = 0; i < 200; ++i)
      links.AddMediaLink("t" + std::to_string(i), "", "http://media.test/" + std::to_string(i) + ".flv", "",
                         "", "about:blank", "-", "", true);
    links.RefreshInCurrentState();
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    PaneEval(w, QStringLiteral("window.scrollTo(0, 700); 0"));
    QTRY_VERIFY_WITH_TIMEOUT(PaneOf(w)->page()->scrollPosition().y() > 600, 5000);
    // A redraw (as after a probe batch) keeps it; a sort starts at the top.
    auto& controller = w->Pane();
    controller.SavePaneScroll();
    controller.RenderPane();
    controller.RestorePaneScroll();
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(PaneEval(w, QStringLiteral("window.scrollY")).toInt(), 700, 5000);
    links.Sort(SortKey::Performer);
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    QTest::qWait(200);
    QCOMPARE(PaneEval(w, QStringLiteral("window.scrollY")).toInt(), 0);
  }

  // The pane jumped to the top whenever links arrived.
  void arrivingLinksKeepThePanesPosition() {
    Program p(false);
    MainWindow* w = p.shell->OpenWindow("about:blank");
    auto& links = w->Host().Links();
    auto add = [&links](int from, int to) {
      for (int i = from; i < to; ++i)
        links.AddMediaLink("t" + std::to_string(i), "", "http://media.test/" + std::to_string(i) + ".flv", "",
                           "", "about:blank", "-", "", true);
    };
    add(0, 200);
    links.MarkAndRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    PaneEval(w, QStringLiteral("window.scrollTo(0, 700); 0"));
    QTRY_VERIFY_WITH_TIMEOUT(PaneOf(w)->page()->scrollPosition().y() > 600, 5000);
    // Two refreshes, the second while the first page is still on its way.
    add(200, 210);
    links.MarkAndRefresh();
    add(210, 220);
    links.MarkAndRefresh();
    QTRY_VERIFY_WITH_TIMEOUT(!PaneOf(w)->Loading(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(PaneEval(w, QStringLiteral("window.scrollY")).toInt(), 700, 5000);
    QCOMPARE(PaneEval(w, QStringLiteral("document.getElementsByTagName('a').length")).toInt(), 220);
  }

  void listMenuCommandsRedrawThePane() {
    Program p(false);
    MainWindow* w = p.shell->OpenWindow("about:blank");
    auto& links = w->Host().Links();
    const std::pair<const char*, const char*> rows[] = {
        {"b", "3000"}, {"a", "1000"}, {"c", "2000"}, {"d", "1000"}};
    for (const auto& [name, size] : rows)
      links.AddMediaLink(name, "", std::string("http://media.test/") + name + ".flv", "", size, "about:blank",
                         "-", "flv", true);
    links.RefreshInCurrentState();
    auto hrefOf = [w](int n) {
      return PaneEval(w, QStringLiteral("document.getElementById('lst%1').getAttribute('href')").arg(n))
          .toString();
    };
    auto settled = [w] { return QTest::qWaitFor([w] { return !PaneOf(w)->Loading(); }, 10000); };
    // By size and kind, "a" and "d" are one: the later stays.
    QVERIFY(settled());
    QCOMPARE(PaneEval(w, QStringLiteral("document.getElementsByTagName('a').length")).toInt(), 3);
    QVERIFY(w->findChild<QAction*>(QStringLiteral("N27"))->isEnabled());

    w->findChild<QAction*>(QStringLiteral("N27"))->trigger();  // size, ascending
    QVERIFY(settled());
    QCOMPARE(hrefOf(1), QStringLiteral("http://media.test/d.flv"));
    QCOMPARE(hrefOf(3), QStringLiteral("http://media.test/b.flv"));

    auto* identical = w->findChild<QAction*>(QStringLiteral("N2"));
    identical->trigger();  // off: every row again, in the store's order
    QVERIFY(!identical->isChecked());
    QVERIFY(settled());
    QCOMPARE(PaneEval(w, QStringLiteral("document.getElementsByTagName('a').length")).toInt(), 4);
    QCOMPARE(hrefOf(2), QStringLiteral("http://media.test/a.flv"));
    QCOMPARE(IniFile(p.folder / "FINI.ini").ReadBool("mm", "mm2b", true), false);

    // Choosing a rule switches the removal back on, and its item shows it.
    w->findChild<QAction*>(QStringLiteral("N16"))->trigger();  // by title: all differ
    QVERIFY(identical->isChecked());
    QVERIFY(settled());
    QCOMPARE(PaneEval(w, QStringLiteral("document.getElementsByTagName('a').length")).toInt(), 4);

    w->findChild<QAction*>(QStringLiteral("N57"))->trigger();  // clear
    QTRY_VERIFY_WITH_TIMEOUT(PaneHtml(w).contains(QStringLiteral("F.A.Q</a>.")), 10000);
    QVERIFY(!w->findChild<QAction*>(QStringLiteral("N57"))->isEnabled());
  }

  void facebookVideoLinksOpenInANewWindow() {
    Server()->WriteFile(
        "fb.html",
        "<html><body><a id=v href=\"http://www.facebook.com/video/video.php?v=42\">clip</a>"
        "<a id=o href=\"http://www.facebook.com/video/other.php?v=42\" onclick=\"return false\">other</a>"
        "</body></html>");
    Program p(false);
    MainWindow* w = p.shell->OpenWindow(At("page.test", "/fb.html").toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(!w->Page()->isLoading() && w->Page()->url().path() == QStringLiteral("/fb.html"),
                             15000);
    w->Page()->runJavaScript(QStringLiteral("document.getElementById('o').click()"));
    QTest::qWait(500);
    QCOMPARE(p.shell->Windows().size(), std::size_t(1));
    UserClick(w, QStringLiteral("v"));
    QTRY_COMPARE_WITH_TIMEOUT(p.shell->Windows().size(), std::size_t(2), 10000);
    QCOMPARE(p.shell->Windows()[1]->StartAddressText(),
             std::string("http://www.facebook.com/video/video.php?v=42"));
    QVERIFY(p.launcher.started.empty());
    QTRY_VERIFY_WITH_TIMEOUT(!w->Host().Pending(), 10000);
  }

  // A hostile page: scripted clicks on Facebook video links and a hidden frame loading a torrent
  // once started a program each. Only the user's click starts one.
  void aPageStartsNoProgramWithoutTheUser() {
    Server()->WriteFile("files/evil.torrent", "d8:announce0:e");
    Server()->WriteFile(
        "fbx.html",
        "<html><body><a id=a href=\"http://www.facebook.com/video/video.php?v=1\" onclick=\"return "
        "false\">1</a>"
        "<a id=b href=\"http://www.facebook.com/video/video.php?v=2\" onclick=\"return false\">2</a>"
        "<a id=u href=\"http://www.facebook.com/video/video.php?v=9\" onclick=\"return false\">9</a>"
        "<iframe style=\"display:none\" src=\"/files/evil.torrent\"></iframe>"
        "<script>document.getElementById('a').click(); document.getElementById('b').click();</script>"
        "</body></html>");
    Program p(false);
    MainWindow* w = p.shell->OpenWindow(At("page.test", "/fbx.html").toStdString());
    QVERIFY(PageShows(w, "/fbx.html"));
    PageEval(w, QStringLiteral("document.getElementById('a').dispatchEvent(new MouseEvent('click', "
                               "{bubbles: true})); document.getElementById('b').click(); 0"));
    // The user's click, sent after the page's: once it has started its program, the page's
    // clicks have all been seen.
    UserClick(w, QStringLiteral("u"));
    QTRY_VERIFY_WITH_TIMEOUT(p.shell->Windows().size() > 1, 10000);
    QCOMPARE(p.shell->Windows().size(), std::size_t(2));
    QCOMPARE(p.shell->Windows()[1]->StartAddressText(),
             std::string("http://www.facebook.com/video/video.php?v=9"));
    QVERIFY(p.launcher.started.empty());
    QVERIFY(!std::filesystem::exists(p.folder / "d.dat"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->Host().Pending(), 30000);
  }

  // window.open('about:blank') shows no navigation: the catch it set once took the page's next
  // navigation, even a frame's, and opened it as a new window.
  void aBlankPopupLeavesThePagesNavigationsAlone() {
    Server()->WriteFile("pop.html", "<html><body><iframe id=f src=\"/frame1.html\"></iframe></body></html>");
    Server()->WriteFile("frame1.html", "<html><body>one</body></html>");
    Server()->WriteFile("frame2.html", "<html><body>two</body></html>");
    Server()->WriteFile("next.html", "<html><body>next</body></html>");
    Program p(false);
    MainWindow* w = p.shell->OpenWindow(At("page.test", "/pop.html").toStdString());
    QVERIFY(PageShows(w, "/pop.html"));
    const auto caught = w->Host().Generation().load();
    PageEval(w, QStringLiteral("window.open('about:blank'); 0"));
    QTRY_VERIFY_WITH_TIMEOUT(w->Host().Generation().load() != caught, 10000);

    PageEval(w, QStringLiteral("document.getElementById('f').src = '/frame2.html'; 0"));
    QTRY_COMPARE_WITH_TIMEOUT(
        PageEval(w, QStringLiteral("(function () { try { return frames[0].location.pathname + ' ' + "
                                   "frames[0].document.readyState; } catch (e) { return ''; } })()"))
            .toString(),
        QStringLiteral("/frame2.html complete"), 10000);
    w->Navigate(At("page.test", "/next.html").toStdString());
    QVERIFY(PageShows(w, "/next.html"));
    QVERIFY(p.launcher.started.empty());
    QCOMPARE(p.shell->Windows().size(), std::size_t(1));
  }

  // A caught window that itself asks for one replaced its catcher inside the catcher's own call.
  void aCatcherAskingForAWindowIsReplacedSafely() {
    Server()->WriteFile("pop2.html", "<html><body>pop</body></html>");
    Server()->WriteFile("after.html", "<html><body>after</body></html>");
    Program p(false);
    MainWindow* w = p.shell->OpenWindow(At("page.test", "/pop2.html").toStdString());
    QVERIFY(PageShows(w, "/pop2.html"));
    const auto before = w->Host().Generation().load();
    PageEval(w, QStringLiteral("var c = window.open('about:blank'); c.open('about:blank'); 0"));
    QTRY_VERIFY_WITH_TIMEOUT(w->Host().Generation().load() - before >= 2, 10000);
    // The retired catchers are gone and the window goes on as before.
    QTest::qWait(200);
    w->Navigate(At("page.test", "/after.html").toStdString());
    QVERIFY(PageShows(w, "/after.html"));
    QVERIFY(p.launcher.started.empty());
  }

  void interceptedTorrentGoesToDramletWithItsLinkTitle() {
    Server()->WriteFile(
        "t.html", "<html><body><a id=t title=\"My clip\" href=\"/files/abc.torrent\">get</a></body></html>");
    Server()->WriteFile("files/abc.torrent", "d8:announce0:e");
    Program p(false);
    MainWindow* w = p.shell->OpenWindow(At("page.test", "/t.html").toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(!w->Page()->isLoading() && w->Page()->url().path() == QStringLiteral("/t.html"),
                             15000);
    w->Page()->runJavaScript(QStringLiteral("document.getElementById('t').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(!p.launcher.started.empty(), 10000);
    QCOMPARE(p.launcher.started[0], p.folder / "Dramlet");
    const auto fields = HandOffFields(ReadFile(p.folder / "d.dat"));
    QCOMPARE(fields, (std::vector<std::string>{At("page.test", "/files/abc.torrent").toStdString(), "1",
                                               "My clip", At("page.test", "/t.html").toStdString(), "ator"}));
    QTRY_VERIFY_WITH_TIMEOUT(!w->Host().Pending(), 10000);
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::LinksPaneTest>(argc, argv);
}

#include "links_pane_test.moc"
