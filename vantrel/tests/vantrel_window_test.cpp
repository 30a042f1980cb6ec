// Vantrel's window offscreen on a temporary program folder and a cache of real files.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cachesearch/gui/cache_progress_window.h"
#include "common/ini_file.h"
#include "common/maker_site.h"
#include "tests/support/test_folder.h"
#include "tests/support/undeletable_file.h"
#include "vantrel/vantrel_window.h"

namespace fs = std::filesystem;
using vantrel::VantrelWindow;

namespace {

// Fixture cache files copied into each test's cache folder; KORVANE_SOURCE_DIR is a definition
// given at build time.
const fs::path kOrigin = fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/caches/origin";

// The whole file as bytes, for comparing copies with their origin; a file that cannot be opened
// yields an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sets the modification time to now minus age, so the window's age filter sees a file exactly that
// old at this moment.
void SetAge(const fs::path& p, std::chrono::milliseconds age) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

// The texts of one column in the list's current row order, so the expected lists check the sorting
// as well as the contents.
QStringList Column(QTreeWidget* list, int column) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
  return out;
}

// Receives what the program hands to the system's handler of web addresses.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // Called by name through QDesktopServices::setUrlHandler, which is why it has to be a slot.
  void Open(const QUrl& url) { opened << url; }
};

}  // namespace

// Each test gets a fresh folder: a program folder holding the real sgn.txt, a cache for browser 1
// and an output folder. cleanup removes all of it.
class VantrelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<korvane::TestFolder> folder_;
  fs::path prog_, cache_, out_;

 private slots:
  void init() {
    folder_ = std::make_unique<korvane::TestFolder>();
    const fs::path root = folder_->Path();
    prog_ = root / "prog";
    cache_ = root / "xdg/opera";  // browser 1 under XDG_CACHE_HOME
    out_ = root / "out";
    fs::create_directories(prog_);
    fs::create_directories(cache_ / "sub");
    fs::create_directories(out_);
    // KORVANE_PROGRAM_DIR supplies the signatures the window loads at start; without them no entry
    // gets a type.
    fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / "sgn.txt", prog_ / "sgn.txt");
    // Set for the whole process, so every window built in a test looks for its caches under this
    // temporary folder.
    setenv("XDG_CACHE_HOME", (root / "xdg").c_str(), 1);
  }
  void cleanup() { folder_.reset(); }

  // With no stt.ini and no sgn.txt, the window must fall back to its built-in choices and save
  // them at once.
  void freshStartWritesTheDefaults() {
    fs::remove(prog_ / "sgn.txt");
    VantrelWindow w((prog_ / "").string());
    auto* kind = w.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* size = w.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* age = w.findChild<QComboBox*>(QStringLiteral("ComboBox3"));
    auto* sizeEdit = w.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* ageEdit = w.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    QCOMPARE(kind->currentText(), QStringLiteral("Аудио/Видео (MP3, MP4, FLV, AVI, WMV, MOV)"));
    QCOMPARE(size->currentText(), QStringLiteral("размер любой"));
    QCOMPARE(age->currentText(), QStringLiteral("изменен любой"));
    QCOMPARE(sizeEdit->text(), QStringLiteral("1000"));
    QVERIFY(!sizeEdit->isEnabled());
    QCOMPARE(ageEdit->text(), QStringLiteral("60"));
    QVERIFY(!ageEdit->isEnabled());
    korvane::IniFile stt((prog_ / "stt.ini").string());
    // "2" is the index of the audio/video kind shown above, "4" is "any size" and "2" is "any
    // age"; the texts of both edits are saved too.
    QCOMPARE(stt.ReadString("Filter", "filter", ""), std::string("2"));
    QCOMPARE(stt.ReadString("Filter", "sidx", ""), std::string("4"));
    QCOMPARE(stt.ReadString("Filter", "size", ""), std::string("1000"));
    QCOMPARE(stt.ReadString("Filter", "didx", ""), std::string("2"));
    QCOMPARE(stt.ReadString("Filter", "date", ""), std::string("60"));
    // The missing signatures are named, and the start went on.
    auto* message = w.findChild<QMessageBox*>(QStringLiteral("VantrelError"));
    QVERIFY(message);
    QVERIFY(message->text().contains(QStringLiteral("sgn.txt")));

    // Only digits reach the boxes; every change is saved.
    size->setCurrentIndex(0);
    // setCurrentIndex alone emits no activated signal, so the test emits it the way a user's pick
    // would; index 0 takes a bound in kilobytes, which turns the edit on.
    emit size->activated(0);
    QVERIFY(sizeEdit->isEnabled());
    sizeEdit->setFocus();
    sizeEdit->end(false);
    // With the cursor after "1000", 'a' and '-' are dropped and '5' is appended, giving "10005".
    QTest::keyClicks(sizeEdit, QStringLiteral("a-5"));
    QCOMPARE(sizeEdit->text(), QStringLiteral("10005"));
    QCOMPARE(stt.ReadString("Filter", "size", ""), std::string("10005"));
    QCOMPARE(stt.ReadString("Filter", "sidx", ""), std::string("0"));
    // The edit counts kilobytes, so the limit is 10005 × 1024 = 10245120 bytes.
    QCOMPARE(w.Filter().sizeLimit, 10005 * 1024);
  }

  void scanFiltersAndSorts() {
    // Ages around the 60-minute bound, to the whole second.
    const auto minutes = std::chrono::minutes(60);
    fs::copy_file(kOrigin / "clip.flv", cache_ / "clip.flv");
    fs::copy_file(kOrigin / "song.mp3", cache_ / "sub/song.mp3");
    fs::copy_file(kOrigin / "parts.mp3", cache_ / "parts");
    fs::copy_file(kOrigin / "pic.gif", cache_ / "pic");
    // didx 0 is the "no earlier than N minutes" bound; with the default 60, only files changed
    // within the last hour pass.
    korvane::IniFile((prog_ / "stt.ini").string()).WriteString("Filter", "didx", "0");
    VantrelWindow w((prog_ / "").string());
    // Set right before the scan: the bound allows a whole second, the scan takes milliseconds.
    SetAge(cache_ / "clip.flv", std::chrono::minutes(1));
    // 59.5 minutes lies inside the bound and 61.5 minutes outside it, even when the bound is taken
    // to whole seconds.
    SetAge(cache_ / "sub/song.mp3", minutes - std::chrono::milliseconds(500));
    SetAge(cache_ / "parts", minutes + std::chrono::milliseconds(1500));
    SetAge(cache_ / "pic", std::chrono::minutes(2));
    // ChooseBrowser scans at once and synchronously, so the list is complete when it returns.
    w.ChooseBrowser(1);
    QVERIFY(!w.Progress()->isVisible());
    // parts is past the bound, and pic is a graphics file outside the default audio/video kind;
    // clip (1 minute old) comes before song (59.5 minutes).
    QCOMPARE(Column(w.List(), vantrel::NameColumn), (QStringList{"clip.flv", "song.mp3"}));  // newest first
    QVERIFY(w.StatusText().contains(QStringLiteral("Opera")));

    // Every kind, any age: graphics too; then the size column, largest first, then smallest.
    auto* kind = w.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* age = w.findChild<QComboBox*>(QStringLiteral("ComboBox3"));
    // Index 2 is "any age" and index 3 is the graphics kind; each is applied through activated and
    // takes effect at the next Scan.
    age->setCurrentIndex(2);
    emit age->activated(2);
    kind->setCurrentIndex(3);
    emit kind->activated(3);
    w.Scan();
    // Only pic holds graphics; its type "gif" comes from its signature, since the file has no
    // extension.
    QCOMPARE(Column(w.List(), vantrel::NameColumn), (QStringList{"pic"}));
    QCOMPARE(Column(w.List(), vantrel::TypeColumn), (QStringList{"gif"}));
    kind->setCurrentIndex(4);
    emit kind->activated(4);
    w.Scan();
    // Index 4 is every kind, so all four files are listed.
    QCOMPARE(w.List()->topLevelItemCount(), 4);
    w.SortByColumn(vantrel::SizeColumn);
    // The first click on Size sorts largest first and the next click reverses it; the hidden raw
    // column holds the exact byte counts.
    QCOMPARE(Column(w.List(), vantrel::RawSizeColumn), (QStringList{"6014", "3013", "2514", "913"}));
    w.SortByColumn(vantrel::SizeColumn);
    QCOMPARE(Column(w.List(), vantrel::RawSizeColumn), (QStringList{"913", "2514", "3013", "6014"}));
    w.SortByColumn(vantrel::TimeColumn);
    // After two more Time clicks the order is newest first: clip at 1 minute, pic at 2, song at
    // 59.5, parts at 61.5.
    w.SortByColumn(vantrel::TimeColumn);
    QCOMPARE(Column(w.List(), vantrel::NameColumn), (QStringList{"clip.flv", "pic", "song.mp3", "parts"}));
    // A time text carries seconds.
    QVERIFY(w.List()->topLevelItem(0)->text(vantrel::TimeColumn).count(QLatin1Char(':')) >= 2);
  }

  void copyNamesAndKeepsEveryFile() {
    fs::copy_file(kOrigin / "clip.flv", cache_ / "c.flv");
    fs::copy_file(kOrigin / "song.mp3", cache_ / "entry");
    fs::copy_file(kOrigin / "parts.mp3", cache_ / "sub/entry");
    // Filter 4 lists every kind, so all three files appear, with or without an extension.
    korvane::IniFile((prog_ / "stt.ini").string()).WriteString("Filter", "filter", "4");
    VantrelWindow w((prog_ / "").string());
    w.ChooseBrowser(1);
    QCOMPARE(w.List()->topLevelItemCount(), 3);
    QTreeWidgetItem* flv =
        w.List()->findItems(QStringLiteral("flv"), Qt::MatchExactly, vantrel::TypeColumn).front();

    QString filterSeen;
    QString answer = QString::fromStdString((out_ / "clip").string());
    // Replaces the save dialog: records the filter it was offered and answers with a fixed path.
    w.askSaveName = [&](const QString&, const QString& filter) {
      filterSeen = filter;
      return answer;
    };
    flv->setSelected(true);
    w.CopySelection();
    QCOMPARE(filterSeen, QStringLiteral("FLV Files (*.flv)"));
    // The answer "clip" had no extension, so the type's ".flv" was added.
    QVERIFY(Slurp(out_ / "clip.flv") == Slurp(kOrigin / "clip.flv"));
    answer = QString::fromStdString((out_ / "kept.FLV").string());
    w.CopySelection();
    QVERIFY(Slurp(out_ / "kept.FLV") == Slurp(kOrigin / "clip.flv"));
    // A name that already ends in the type, in any letter case, gets no second extension.
    QVERIFY(!fs::exists(out_ / "kept.FLV.flv"));
    // The source itself as the target: a message, the source unharmed.
    answer = QString::fromStdString((cache_ / "c.flv").string());
    w.CopySelection();
    QVERIFY(Slurp(cache_ / "c.flv") == Slurp(kOrigin / "clip.flv"));
    QVERIFY(w.findChild<QMessageBox*>(QStringLiteral("VantrelError")));

    // Two entries of one name: neither is lost; an older file of that name is overwritten.
    std::ofstream(out_ / "entry.mp3") << "older";
    // Two rows are selected, so the window asks for a folder instead of a file name.
    w.askFolder = [&] { return QString::fromStdString(out_.string()); };
    w.List()->clearSelection();
    for (QTreeWidgetItem* item :
         w.List()->findItems(QStringLiteral("entry"), Qt::MatchExactly, vantrel::NameColumn))
      item->setSelected(true);
    w.CopySelection();
    // Which entry gets the plain name is not fixed, so the two copies are compared as a set; the
    // content "older" must be gone from entry.mp3.
    const std::set<std::string> copies = {Slurp(out_ / "entry.mp3"), Slurp(out_ / "entry (2).mp3")};
    QVERIFY(copies == (std::set<std::string>{Slurp(kOrigin / "song.mp3"), Slurp(kOrigin / "parts.mp3")}));

    // Delete with file removes the file and its row; Delete only the row.
    w.List()->clearSelection();
    flv->setSelected(true);
    // flv is still a valid pointer, because copying does not rebuild the list.
    w.DeleteSelectedFiles();
    QVERIFY(!fs::exists(cache_ / "c.flv"));
    QCOMPARE(w.List()->topLevelItemCount(), 2);
    w.List()->topLevelItem(0)->setSelected(true);
    w.DeleteSelectedRows();
    QCOMPARE(w.List()->topLevelItemCount(), 1);
    // Only a row was removed, so both entry files are still in the cache.
    QVERIFY(fs::exists(cache_ / "entry") && fs::exists(cache_ / "sub/entry"));

    // Clearing removes the files and leaves the list as it was.
    w.ClearCache(1);
    QVERIFY(!fs::exists(cache_ / "entry"));
    // Clearing deletes the files but keeps the cache's subfolders.
    QVERIFY(fs::exists(cache_ / "sub"));
    QCOMPARE(w.List()->topLevelItemCount(), 1);
    QVERIFY(!w.Progress()->Working());
  }

  // lastSaveFilter_ belongs to each window: a row without a type reuses the filter that window
  // offered last.
  void eachWindowKeepsItsOwnLastSaveFilter() {
    fs::copy_file(kOrigin / "clip.flv", cache_ / "c.flv");
    // Content that matches no signature gives a row with an empty type.
    std::ofstream(cache_ / "untyped") << "no known signature here";
    korvane::IniFile((prog_ / "stt.ini").string()).WriteString("Filter", "filter", "4");
    VantrelWindow first((prog_ / "").string()), second((prog_ / "").string());
    QStringList seen;
    for (VantrelWindow* w : {&first, &second}) {
      w->ChooseBrowser(1);
      QCOMPARE(w->List()->topLevelItemCount(), 2);
      w->askSaveName = [&](const QString&, const QString& filter) {
        seen << filter;
        return QString();  // cancelled: nothing is copied
      };
    }
    const auto copy = [](VantrelWindow& w, const char* name) {
      w.List()->clearSelection();
      w.List()->findItems(QString::fromLatin1(name), Qt::MatchExactly, vantrel::NameColumn).front()->setSelected(true);
      w.CopySelection();
    };
    copy(first, "c.flv");
    // The empty type leaves lastSaveFilter_ at the FLV filter just used.
    copy(first, "untyped");  // a type that names no filter keeps the last one
    copy(second, "untyped");  // ... of its own window only
    // The second window never copied a typed file, so it offers "*", its initial filter.
    QCOMPARE(seen, (QStringList{"FLV Files (*.flv)", "FLV Files (*.flv)", "*"}));
  }

  void anUndeletableFileKeepsItsSelectedRow() {
    fs::copy_file(kOrigin / "clip.flv", cache_ / "sub/stays.flv");
    fs::copy_file(kOrigin / "song.mp3", cache_ / "goes.mp3");
    VantrelWindow w((prog_ / "").string());
    w.ChooseBrowser(1);
    QCOMPARE(w.List()->topLevelItemCount(), 2);
    // Made undeletable after the scan; as a local, it is undone before cleanup removes the folder.
    const korvane::UndeletableFile stays(cache_ / "sub/stays.flv");
    // Root without the immutable flag has no way to block unlink, so the test is skipped.
    if (!stays.Holds()) QSKIP(stays.Reason().c_str());
    w.SelectAll();
    // goes.mp3 sits in the cache folder itself while stays.flv is in sub, so a read-only sub does
    // not stop the first deletion.
    w.DeleteSelectedFiles();
    QVERIFY(!fs::exists(cache_ / "goes.mp3"));
    QVERIFY(fs::exists(cache_ / "sub/stays.flv"));
    QCOMPARE(Column(w.List(), vantrel::NameColumn), QStringList{"stays.flv"});
    // A row whose file stayed is neither removed nor unselected.
    QVERIFY(w.List()->topLevelItem(0)->isSelected());
    // Still selected, so the commands on the selection stay on for another try.
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QStringLiteral("Удалить с файлом")) QVERIFY(a->isEnabled());
  }

  void aboutShowsItsTextsAndOpensTheMakersSite() {
    // Texts from cvstt.ini replace the built-in caption of the menu item and the dialog's title.
    std::ofstream(prog_ / "cvstt.ini") << "[Form]\nmmabt=About item\n[mm]\nmmh4=About the viewer\n";
    VantrelWindow w((prog_ / "").string());
    w.show();
    QAction* about = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
      if (a->text() == QStringLiteral("About item")) about = a;
    QVERIFY(about);
    UrlCatcher catcher;
    // http links now reach catcher.Open instead of a browser; the handler is unset once the dialog
    // has closed.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");

    // Looked at from inside its own event loop: the window is modal.
    QString title, texts;
    bool modal = false, handCursor = false, underlinedAway = false, underlinedOver = true;
    // A zero timer fires only once an event loop runs, here the About dialog's own exec(), so it
    // can inspect and close the modal dialog.
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      modal = dialog->isModal();
      title = dialog->windowTitle();
      QLabel* link = nullptr;
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        texts += label->text() + QLatin1Char('\n');
        if (label->text().contains(QStringLiteral("href"))) link = label;
      }
      if (link) {
        // The link's first letters, where a user points and clicks.
        const QPoint at(link->contentsRect().left() + 4, link->contentsRect().center().y());
        // Read both before and after hovering, because the link's text is rebuilt on hover.
        underlinedAway = link->text().contains(QStringLiteral("text-decoration:underline"));
        QTest::mouseMove(link, at);
        handCursor = link->cursor().shape() == Qt::PointingHandCursor;
        underlinedOver = link->text().contains(QStringLiteral("text-decoration:underline"));
        QTest::mouseClick(link, Qt::LeftButton, {}, at);
      }
      if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) QTest::mouseClick(ok, Qt::LeftButton);
      }
      if (dialog->isVisible()) dialog->reject();  // never leave the test waiting in it
    });
    // Blocks in the dialog's exec() until the timer's lambda closes it.
    about->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    QVERIFY(modal);
    QCOMPARE(title, QStringLiteral("About the viewer"));
    QVERIFY2(texts.contains(QStringLiteral("Vantrel v1.0")), qPrintable(texts));
    QVERIFY2(texts.contains(QStringLiteral("@")), qPrintable(texts));  // the maker's e-mail
    QVERIFY(handCursor);
    QVERIFY(underlinedAway);
    QVERIFY(!underlinedOver);
    QCOMPARE(catcher.opened,
             QList<QUrl>{QUrl(QString::fromLatin1(korvane::MakerSite.data(), korvane::MakerSite.size()))});
    // No modal dialog may remain once trigger has returned.
    QVERIFY(!QApplication::activeModalWidget());
  }

  // A close during a copy must cancel the copy, and the window must close only after the copy
  // returns.
  void closingWhileCopyingStopsAndThenCloses() {
    // Three copy blocks, so the copy pumps events between blocks and meets the queued close before
    // it ends.
    std::string big(3 * cachesearch::kCopyBlock, 'x');
    std::ofstream(cache_ / "big", std::ios::binary) << big;
    korvane::IniFile((prog_ / "stt.ini").string()).WriteString("Filter", "filter", "4");
    VantrelWindow w((prog_ / "").string());
    w.show();
    w.ChooseBrowser(1);
    QCOMPARE(w.List()->topLevelItemCount(), 1);
    w.List()->topLevelItem(0)->setSelected(true);
    w.askSaveName = [&](const QString&, const QString&) {
      return QString::fromStdString((out_ / "big").string());
    };
    // The close arrives through the copy's first message pump.
    QMetaObject::invokeMethod(&w, &QWidget::close, Qt::QueuedConnection);
    w.CopySelection();
    QVERIFY(!w.Progress()->Working());
    // The cancel lands after a few blocks at most, so the output is shorter than the source and is
    // not removed.
    QVERIFY(fs::file_size(out_ / "big") < big.size());  // stopped; the partial copy stays
    // EndWork queues a second close, which is accepted once the event loop runs again.
    QTRY_VERIFY(!w.isVisible());
  }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(VantrelTest)
#include "vantrel_window_test.moc"
