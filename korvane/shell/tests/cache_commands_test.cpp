// Find in cache and clear cache on a plain main window, a temporary cache of real files, and
// dialogs answered by the test.
#include <QApplication>
#include <QMainWindow>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "korvane/shell/cache_commands.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;
using cachesearch::SaveRow;
using korvane::shell::CacheCommands;

namespace {

const fs::path kOrigin = fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/caches/origin";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class CacheCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<korvane::TestFolder> folder_;
  fs::path cache_, out_;
  std::unique_ptr<QMainWindow> window_;
  CacheCommands* commands_ = nullptr;
  std::vector<SaveRow> rows_;
  int focused_ = -1;
  std::function<void()> onFocusAsked;
  // Set: the pane's question is held here instead of answered (a page replaced meanwhile).
  std::vector<std::function<void(int)>>* heldAnswers = nullptr;
  int dialogs_ = 0;
  QString saveAnswer_, folderAnswer_, proposed_, filter_;

  void Find() {
    commands_->FindInCache(1);
    QTRY_VERIFY(!commands_->Progress().Working());
    QVERIFY(!commands_->Progress().isVisible());
  }

 private slots:
  void init() {
    folder_ = std::make_unique<korvane::TestFolder>();
    cache_ = fs::path(folder_->Path()) / "cache";
    out_ = fs::path(folder_->Path()) / "out";
    fs::create_directories(cache_ / "sub");
    fs::create_directories(out_);
    // Names order the walk: "a" before "b" before "sub".
    fs::copy_file(kOrigin / "clip.flv", cache_ / "a");
    fs::copy_file(kOrigin / "song.mp3", cache_ / "b");
    fs::copy_file(kOrigin / "parts.mp3", cache_ / "sub/c");
    window_ = std::make_unique<QMainWindow>();
    CacheCommands::Window hooks;
    hooks.focusedRow = [this](std::function<void(int)> done) {
      if (onFocusAsked) onFocusAsked();
      if (heldAnswers) return heldAnswers->push_back(std::move(done));
      done(focused_);
    };
    hooks.shownRows = [this] { return rows_; };
    hooks.cacheFolder = [this](int) { return cache_.string(); };
    commands_ = new CacheCommands(*window_, {}, hooks);
    commands_->askSaveName = [this](const QString& proposed, const QString& filter) {
      ++dialogs_;
      proposed_ = proposed;
      filter_ = filter;
      return saveAnswer_;
    };
    commands_->askFolder = [this] {
      ++dialogs_;
      return folderAnswer_;
    };
    commands_->confirmOverwrite = [](const QString&) { return true; };
    commands_->showError = [](const QString& text) { QFAIL(qPrintable(text)); };
    focused_ = -1;
    dialogs_ = 0;
    onFocusAsked = nullptr;
    heldAnswers = nullptr;
    saveAnswer_ = QString::fromStdString((out_ / "saved").string());
    folderAnswer_ = QString::fromStdString(out_.string());
  }
  void cleanup() {
    window_.reset();
    folder_.reset();
  }

  void focusedLinkOfUnknownSizeClosesAtOnce() {
    rows_ = {{"Unknown", "", "99000000000", "flv"}, {"Clip", "", "3013", "flv"}};
    focused_ = 0;
    Find();
    QCOMPARE(dialogs_, 0);
  }

  void twoLinksOfOneSizeAlone() {
    rows_ = {{"First", "x", "3013", "flv"}, {"Second", "", "3013", "mp4"}};
    Find();
    QCOMPARE(dialogs_, 1);
    QCOMPARE(proposed_, QStringLiteral("First - x"));
    QCOMPARE(filter_, QStringLiteral("FLV Files (*.flv)"));
    QVERIFY(Slurp(out_ / "saved.flv") == Slurp(kOrigin / "clip.flv"));
  }

  void twoLinksOfOneSizeWithOtherFinds() {
    rows_ = {{"First", "", "3013", "flv"},
             {"Song", "", "2514", "mp3"},
             {"First", "", "3013", "flv"},
             {"Parts", "", "6014", ""}};
    Find();
    QCOMPARE(dialogs_, 1);
    QVERIFY(Slurp(out_ / "First.flv") == Slurp(kOrigin / "clip.flv"));
    QVERIFY(Slurp(out_ / "First (2).flv") == Slurp(kOrigin / "clip.flv"));  // none lost
    QVERIFY(Slurp(out_ / "Song.mp3") == Slurp(kOrigin / "song.mp3"));
    QVERIFY(Slurp(out_ / "Parts") == Slurp(kOrigin / "parts.mp3"));
  }

  void cancelledSearchCopiesNothing() {
    rows_ = {{"Clip", "", "3013", "flv"}, {"Song", "", "2514", "mp3"}};
    // Esc in the main window, reaching the walk through its first message pump.
    onFocusAsked = [this] {
      auto* esc = window_->findChild<QShortcut*>(QStringLiteral("CacheEsc"));
      QVERIFY(esc);
      QMetaObject::invokeMethod(
          esc, [esc] { emit esc->activated(); }, Qt::QueuedConnection);
    };
    Find();
    QCOMPARE(dialogs_, 0);
    QVERIFY(fs::is_empty(out_));
  }

  // A pane page replaced while it was asked never answers; the search asked once and waited for
  // ever. It asks again, and an answer that comes after the search has ended changes nothing.
  void anUnansweredQuestionIsAskedAgain() {
    rows_ = {{"Clip", "", "3013", "flv"}};
    std::vector<std::function<void(int)>> held;
    heldAnswers = &held;
    onFocusAsked = [&] {
      if (held.size() == 1) heldAnswers = nullptr;  // the second question goes to the page shown
    };
    // A search that never asks again would wait for ever: Esc ends it after a generous while.
    QTimer::singleShot(60000, commands_, [this] {
      emit window_->findChild<QShortcut*>(QStringLiteral("CacheEsc"))->activated();
    });
    Find();
    QCOMPARE(dialogs_, 1);
    QVERIFY(Slurp(out_ / "saved.flv") == Slurp(kOrigin / "clip.flv"));
    QCOMPARE(held.size(), std::size_t(1));
    held.front()(0);  // the replaced page's late answer
    QVERIFY(!commands_->Progress().Working());

    // Cancelled while no answer has come (Esc reaches the search through its pump): the search
    // ends, and the late answers are harmless.
    held.clear();
    heldAnswers = &held;
    onFocusAsked = [this] {
      auto* esc = window_->findChild<QShortcut*>(QStringLiteral("CacheEsc"));
      QMetaObject::invokeMethod(
          esc, [esc] { emit esc->activated(); }, Qt::QueuedConnection);
    };
    dialogs_ = 0;
    Find();
    QVERIFY(!held.empty());
    for (auto& late : held) late(0);
    QCOMPARE(dialogs_, 0);
  }

  void escInAClearStopsAtTheNextFile() {
    for (int i = 0; i < 300; ++i) std::ofstream(cache_ / "sub" / ("f" + std::to_string(i))) << i;
    commands_->ClearCache(1);
    // Registered right after the work's own 1 ms timer: due by the time the walk pumps.
    QTimer::singleShot(
        1, this, [this] { emit window_->findChild<QShortcut*>(QStringLiteral("CacheEsc"))->activated(); });
    QTRY_VERIFY(!commands_->Progress().Working());
    QVERIFY(!commands_->Progress().isVisible());
    QVERIFY(!fs::exists(cache_ / "a"));  // the first file goes before any check
    std::size_t left = 0;
    for (auto it = fs::recursive_directory_iterator(cache_); it != fs::recursive_directory_iterator(); ++it)
      left += it->is_regular_file();
    QVERIFY(left > 0);
    QVERIFY(fs::exists(cache_ / "sub"));
  }

  void clearWithoutEscDeletesEveryFile() {
    commands_->ClearCache(1);
    QVERIFY(commands_->Progress().isVisible());
    QTRY_VERIFY(!commands_->Progress().Working());
    QVERIFY(fs::is_empty(cache_ / "sub"));
    QVERIFY(!fs::exists(cache_ / "a"));
  }
};

QTEST_MAIN(CacheCommandsTest)
#include "cache_commands_test.moc"
