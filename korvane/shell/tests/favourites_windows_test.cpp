// The favourites menu, the service chooser and the settings window on the real engine.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/launcher.h"
#include "common/user_store.h"
#include "korvane/rules/favourites.h"
#include "korvane/shell/favourites_menu.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/service_windows.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "tests/support/test_folder.h"

namespace korvane::shell {
using testing::ShellOptionsIn;
namespace {

namespace fs = std::filesystem;

// Each test builds its own Program, so every shell gets a fresh folder and launcher; askService
// must be set before Open, which reads it into the options.
struct Program {
  TestFolder folder;
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;
  bool askService = false;

  // Open replaces any shell already held, and the returned window belongs to that shell, so it is
  // only valid while the shell lives.
  MainWindow* Open() {
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.askServiceAtFirstRun = askService;
    shell = std::make_unique<Shell>(o);
    return shell->OpenWindow("about:blank");
  }
  // The tests append names straight onto this path, as in Favourites() + "Музыка", so they rely on
  // it ending in a separator.
  std::string Favourites() { return rules::FavouritesFolder(folder.Path()); }
  // The shell goes first, before the folder and launcher it was built on.
  ~Program() { shell.reset(); }
};

// age moves the file's modification time that many seconds into the past. QVERIFY returns only
// from this helper, so a failed write does not stop the calling test.
void Shortcut(const std::string& path, const std::string& address, int age) {
  QVERIFY(WriteFileAtomic(path, rules::ShortcutFileText(address)));
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

// The menu's items: "|" for a separator, "[" sub-menu "]" for a folder, "-" before a disabled one.
QStringList Layout(QMenu* menu) {
  // Folders nest as "[" plus the name, their items, then a lone "]". An empty folder "Пустая"
  // holding a disabled "Пусто" gives "[Пустая", "-Пусто", "]".
  QStringList items;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      items << QStringLiteral("|");
    } else if (a->menu()) {
      items << QStringLiteral("[") + a->text();
      items += Layout(a->menu());
      items << QStringLiteral("]");
    } else {
      items << (a->isEnabled() ? QString() : QStringLiteral("-")) + a->text();
    }
  }
  return items;
}

// Runs check on the next modal dialog of type T as soon as it is up.
template <class T>
void OnNextDialog(std::function<void(T*)> check) {
  // Polls the active modal widget every 20 ms. It must be armed before the call that opens the
  // dialog, because that call blocks inside the dialog's own loop. The timer lives under qApp and
  // keeps polling until a T shows up, so anything check captures by reference must outlive that.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->deleteLater();
      check(dialog);
    }
  });
  timer->start(20);
}

}  // namespace

// Runs with the local nginx and the offscreen platform from RunEngineTests, although these slots
// load no pages from it.
class FavouritesWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  // The fixture is a folder with one shortcut, an empty folder, a symlink to an empty folder and
  // two top-level shortcuts of different ages. The expected layout lists folders, then shortcuts
  // shown without ".url", after the two fixed items and two separators.
  void MenuIsBuiltFromTheFolderAndRebuiltWhenItOpens() {
    Program p;
    fs::create_directories(p.Favourites() + "Музыка");
    fs::create_directories(p.Favourites() + "Пустая");
    fs::create_directories(p.folder / "elsewhere");
    fs::create_directory_symlink(p.folder / "elsewhere", p.Favourites() + "link");
    Shortcut(p.Favourites() + "Музыка/Песня.url", "http://example.org/song", 0);
    Shortcut(p.Favourites() + "news.url", "http://example.org/news", 0);
    Shortcut(p.Favourites() + "Моя.url", "http://vkontakte.ru/id1", 1000);
    MainWindow* w = p.Open();
    QMenu* menu = w->findChild<QMenu*>(QString::fromLatin1(kFavoritesMenu));
    QVERIFY(menu);
    QCOMPARE(Layout(menu),
             (QStringList{"Добавить в избранное...", "Упорядочить избранное...", "|", "|", "[link", "-Пусто",
                          "]", "[Музыка", "Песня", "]", "[Пустая", "-Пусто", "]", "Моя", "news"}));

    // A file added behind the menu's back shows at the next opening, once.
    Shortcut(p.Favourites() + "later.url", "http://example.org/later", 5);
    // Opening twice must not list anything twice: each name is counted below.
    for (int i = 0; i < 2; ++i) emit menu->aboutToShow();
    const QStringList items = Layout(menu);
    QCOMPARE(items.count(QStringLiteral("later")), 1);
    QCOMPARE(items.last(), QStringLiteral("later"));
    QCOMPARE(items.count(QStringLiteral("news")), 1);

    // An empty folder leaves the four fixed items.
    fs::remove_all(p.Favourites());
    // The whole folder is gone here, not just emptied, and Rebuild must still leave the fixed
    // items.
    w->Favourites().Rebuild();
    QCOMPARE(Layout(menu), (QStringList{"Добавить в избранное...", "Упорядочить избранное...", "|", "|"}));
  }

  // The title passed to Add is "Видео: пример?", and the dialog proposes "Видео пример - Korvane".
  // The address typed into the dialog, not the one passed to Add, is what gets written.
  void AddDialogWritesTheShortcutAndAsksBeforeReplacing() {
    Program p;
    MainWindow* w = p.Open();
    rules::InterfaceTexts texts = w->Texts();
    for (int round = 0; round < 2; ++round) {
      OnNextDialog<AddFavouriteDialog>([](AddFavouriteDialog* d) {
        QCOMPARE(d->Title(), QStringLiteral("Видео пример - Korvane"));
        d->findChild<QLineEdit*>(QStringLiteral("FavouriteAddress"))
            ->setText(QStringLiteral("http://example.org/v"));
        d->accept();
      });
      // The second time the name exists: the question comes, and Yes replaces.
      if (round == 1)
        OnNextDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
      // Add blocks in the dialog, which is why both the dialog and the replace question are armed
      // before it.
      w->Favourites().Add(w, QStringLiteral("Видео: пример?"), QStringLiteral("http://a/"), texts);
    }
    // Two rounds with the same name still leave a single file, written as a CRLF internet
    // shortcut.
    QCOMPARE(
        QString::fromStdString(ReadWholeFile(p.Favourites() + "Видео пример - Korvane.url").value_or("")),
        QStringLiteral("[InternetShortcut]\r\nURL=http://example.org/v\r\n"));
    QMenu* menu = w->findChild<QMenu*>(QString::fromLatin1(kFavoritesMenu));
    QCOMPARE(Layout(menu).count(QStringLiteral("Видео пример - Korvane")), 1);
    QCOMPARE(FavouriteTitle(QStringLiteral("a\"*/:<>?\\|b")), QStringLiteral("ab - Korvane"));
  }

  // The stored choice is ms=9. The chooser opens on the "по умолчанию" button; choosing VK stores
  // 4 and writes the VK search pages into the "mm" section.
  void ChooserOpensOnTheStoredChoiceAndWritesTheServicesPages() {
    TestFolder folder;
    QVERIFY(WriteFileAtomic(folder / "FINI.ini", "[vkmlFm]\nms=9\nvk=VK\n"));
    IniFile ini(folder / "FINI.ini");
    ServiceChooser chooser(ini, true, nullptr);
    chooser.show();
    auto* fallback = chooser.findChild<QRadioButton*>(QStringLiteral("RadioButtonDF"));
    QVERIFY(fallback->isChecked());
    QCOMPARE(fallback->text(), QStringLiteral("по умолчанию"));
    QCOMPARE(chooser.findChild<QRadioButton*>(QStringLiteral("RadioButtonVK"))->text(), QStringLiteral("VK"));
    QCOMPARE(chooser.findChild<QRadioButton*>(QStringLiteral("RadioButtonML"))->text(),
             QStringLiteral("Мой Мир@Mail.Ru"));
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Мой сайт"));
    QVERIFY(chooser.findChild<QPushButton*>(QStringLiteral("CancelButton"))->isVisible());
    chooser.findChild<QRadioButton*>(QStringLiteral("RadioButtonVK"))->click();
    chooser.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    QCOMPARE(ini.ReadString("vkmlFm", "ms", ""), std::string("4"));
    QCOMPARE(ini.ReadString("mm", "vkvd", ""), std::string("http://vkontakte.ru/video/find.php"));
    QCOMPARE(chooser.Pages().video, std::string("http://vkontakte.ru/gsearch.php?section=video"));

    // Without cancel, Escape does not close it.
    ServiceChooser firstRun(ini, false, nullptr);
    firstRun.show();
    QVERIFY(!firstRun.findChild<QPushButton*>(QStringLiteral("CancelButton"))->isVisible());
    QVERIFY(firstRun.findChild<QRadioButton*>(QStringLiteral("RadioButtonVK"))->isChecked());
    firstRun.reject();
    QVERIFY(firstRun.isVisible());
  }

  // The home text " abc " and the unchanged video box leave their current pages. The typed audio
  // address is stored as entered under vkad, while the returned audio page is the one the test
  // expects for it.
  void SettingsOkKeepsShortFieldsAndTheChooserButtonFillsThem() {
    TestFolder folder;
    IniFile ini(folder / "FINI.ini");
    SettingsWindow settings(ini, nullptr);
    const rules::SearchPages current = rules::ReadSearchPages(ini);
    settings.Fill(current);
    auto* home = settings.findChild<QLineEdit*>(QStringLiteral("HomeEdit"));
    auto* video = settings.findChild<QComboBox*>(QStringLiteral("VideoBox"));
    auto* audio = settings.findChild<QComboBox*>(QStringLiteral("AudioBox"));
    QCOMPARE(video->currentText(), QStringLiteral("http://vkontakte.ru/video/find.php"));
    QCOMPARE(settings.windowTitle(), QStringLiteral("Настройка"));
    home->setText(QStringLiteral(" abc "));
    audio->setEditText(QStringLiteral("http://my.mail.ru/audio"));
    const rules::SearchPages pages = settings.Apply(current);
    QCOMPARE(pages.home, current.home);
    QCOMPARE(pages.video, current.video);
    QCOMPARE(pages.audio, std::string("http://my.mail.ru/my/audio-top"));
    QCOMPARE(ini.ReadString("mm", "vkad", ""), std::string("http://my.mail.ru/audio"));
    QCOMPARE(ini.ReadString("mm", "homepage", ""), std::string("http://vkontakte.ru"));

    // The chooser button opens the chooser modally; choosing Yandex fills the home and video
    // fields in place.
    OnNextDialog<ServiceChooser>([](ServiceChooser* c) {
      c->findChild<QRadioButton*>(QStringLiteral("RadioButtonYX"))->click();
      c->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    settings.findChild<QPushButton*>(QStringLiteral("ChooserButton"))->click();
    QCOMPARE(home->text(), QStringLiteral("http://www.yandex.ru"));
    QCOMPARE(video->currentText(), QStringLiteral("http://video.yandex.ru"));
  }

  // In slist.ini "Google" falls before the blank line and the rest after it. The test expects the
  // first in N26 and the rest in N34, with "-" giving a separator.
  void FirstRunAsksOnceAndTheServiceListFillsTheGoMenu() {
    Program p;
    p.askService = true;
    QVERIFY(WriteFileAtomic(
        p.folder / "slist.ini",
        "Google http://www.google.ru\n\n- http://-\nSoon http://-\nVK http://vkontakte.ru\n"));
    bool cancelShown = true;
    // It is armed before Open, because the first window asks during Open. cancelShown starts true,
    // so the check below also proves the chooser was seen with cancel hidden.
    OnNextDialog<ServiceChooser>([&cancelShown](ServiceChooser* c) {
      cancelShown = c->findChild<QPushButton*>(QStringLiteral("CancelButton"))->isVisible();
      c->findChild<QRadioButton*>(QStringLiteral("RadioButtonYT"))->click();
      c->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    MainWindow* w = p.Open();
    QVERIFY(!cancelShown);
    // Choosing YouTube sets the start address, marks vkml in the store and writes ms=0.
    QCOMPARE(w->StartAddressText(), std::string("http://www.youtube.com"));
    QCOMPARE(ReadRegistryValue(p.shell->Store(), "vkml"), std::string("1"));
    QCOMPARE(IniFile(p.folder / "FINI.ini").ReadString("vkmlFm", "ms", ""), std::string("0"));

    QCOMPARE(Layout(w->findChild<QMenu*>(QStringLiteral("N26"))), QStringList{"Google"});
    QCOMPARE(Layout(w->findChild<QMenu*>(QStringLiteral("N34"))), (QStringList{"|", "Soon", "VK"}));
    auto* video = w->Settings().findChild<QComboBox*>(QStringLiteral("VideoBox"));
    QCOMPARE(video->count(), 2);
    QCOMPARE(video->itemText(1), QStringLiteral("http://vkontakte.ru"));

    // The next window does not ask again.
    MainWindow* second = p.shell->OpenWindow("about:blank");
    QCOMPARE(second->StartAddressText(), std::string("about:blank"));
  }
};

}  // namespace korvane::shell

// Starts the local nginx, maps every host to it and then runs the slots.
int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::FavouritesWindowsTest>(argc, argv);
}

#include "favourites_windows_test.moc"
