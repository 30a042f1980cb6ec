// The progress window offscreen: animation steps driven by hand, cancel and copy on real files.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cachesearch/gui/cache_progress_window.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;
using cachesearch::CacheProgressWindow;
using cachesearch::ProgressMode;

// Drives CacheProgressWindow offscreen in each mode and checks what a user would see. The
// animation is stepped by calling Animate directly rather than by a timer, so every tick's dots
// and picture position can be computed and compared. Cancelling goes three ways: Cancel(), the Esc
// key, and a queued click on Button1 during a copy. Each time the window must hide and stop
// working. RunDeferred and CopyFiles run on real files in a test folder, so the copy's bytes, its
// percent and the partial target left by a cancel can all be checked.
class ProgressWindowTest : public QObject {
  Q_OBJECT

 private:
  // Reads a whole file as bytes, so a copy can be compared with its source.
  std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private slots:
  void dotsCycleAndThePictureCircles() {
    QMainWindow main;
    CacheProgressWindow w({}, QStringLiteral("Копирование "), cachesearch::CopyNaming::Source, &main);
    for (ProgressMode mode : {ProgressMode::Search, ProgressMode::Clear}) {
      w.EnterMode(mode, 2);
      QVERIFY(w.isVisible());
      QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
      QCOMPARE(w.windowTitle(),
               mode == ProgressMode::Search ? QStringLiteral("Поиск") : QStringLiteral("Очистка кэша"));
      // Before the first tick the dots text is a single space.
      QCOMPARE(w.DotsText(), QStringLiteral(" "));
      QSet<QString> lengths;
      const QPoint centre = w.CircleCentre();
      // Ticks are driven by hand; the picture sits on a 9-pixel circle at 0.4 × tick radians,
      // rounded to whole pixels: tick 1 gives (8, 4), 8.94 from the centre, which the tolerance of
      // 1 allows.
      for (int tick = 1; tick <= 40; ++tick) {
        w.Animate();
        lengths.insert(w.DotsText());
        const QPoint p = w.CirclePlace() - centre;
        QVERIFY2(std::abs(std::hypot(p.x(), p.y()) - 9.0) <= 1.0, qPrintable(QString::number(tick)));
        const double angle = 0.4 * tick;
        QCOMPARE(p, QPoint(static_cast<int>(std::lround(9 * std::cos(angle))),
                           static_cast<int>(std::lround(9 * std::sin(angle)))));
      }
      // One space, then one to sixteen dots after it: 17 lengths, then the cycle restarts.
      QCOMPARE(lengths.size(), 17);
      for (int n = 0; n <= 16; ++n)
        QVERIFY(lengths.contains(QStringLiteral(" ") + QString(n, QLatin1Char('.'))));
      // Cancel also drops the on-top flag, so the loop's second EnterMode must set it again.
      w.Cancel();
      QVERIFY(!w.isVisible());
      QVERIFY(!w.Working());
      QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
    }
  }

  void escCancelsAndStopsTheWalk() {
    CacheProgressWindow w({}, QString(), cachesearch::CopyNaming::Source, nullptr);
    w.EnterMode(ProgressMode::Clear, 0);
    QVERIFY(w.Working());
    const auto control = w.Control(ProgressMode::Clear);
    QVERIFY(control.Continue());
    // Esc alone cancels, and the control taken earlier sees the stop through Continue, which is
    // how a walk learns to end.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.Working());
    QVERIFY(!control.Continue());
    QVERIFY(!w.isVisible());
  }

  void deferredWorkRunsAfterShowingAndCloses() {
    CacheProgressWindow w({}, QString(), cachesearch::CopyNaming::Target, nullptr);
    bool ran = false, visibleDuringWork = false;
    // RunDeferred only schedules the work: ran is still false when it returns, and QTRY_VERIFY
    // spins the event loop until it runs.
    w.RunDeferred(ProgressMode::Search, 1, [&] {
      ran = true;
      visibleDuringWork = w.isVisible() && w.Working();
      // The window must still close when the work throws.
      throw std::runtime_error("the window closes anyway");
    });
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
    QVERIFY(visibleDuringWork);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!w.Working());
  }

  void copyShowsProgressAndCancelLeavesThePartialTarget() {
    korvane::TestFolder folder;
    const fs::path dir = folder.Path();
    // Two full blocks and a 777-byte remainder, with bytes cycling from 0 to 250 so blocks written
    // out of order would change the content.
    std::string big(2 * cachesearch::kCopyBlock + 777, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
    std::ofstream(dir / "big", std::ios::binary) << big;
    // A 200-byte name forces the name label to elide.
    const std::string longName(200, 'n');
    std::ofstream(dir / longName) << "tiny";

    QMainWindow main;
    CacheProgressWindow w({}, QStringLiteral("Копирование "), cachesearch::CopyNaming::Source, &main);
    w.EnterMode(ProgressMode::Copy, 0);
    // After EnterMode the title is the constructor's prefix without its trailing space, and the
    // name label shows it lower-cased.
    QCOMPARE(w.windowTitle(), QStringLiteral("Копирование"));
    QCOMPARE(w.CopyNameText(), QStringLiteral("копирование"));
    auto r = w.CopyFiles({(dir / "big").string(), (dir / longName).string()},
                         {(dir / "copy").string(), (dir / "copy2").string()},
                         static_cast<std::int64_t>(big.size()) + 4);
    QCOMPARE(r.status, cachesearch::CopyResult::Done);
    QVERIFY(Slurp(dir / "copy") == big);
    QCOMPARE(w.CopyPercent(), 100);
    QCOMPARE(w.windowTitle(), QStringLiteral("Копирование 100%"));
    // The long source name is cut to LabelC's width with dots.
    QVERIFY(w.CopyNameText().endsWith(QStringLiteral("...")));
    QVERIFY(w.CopyNameText().size() < 200);

    // Cancel reaches the copy through its message pump, before the first full block.
    w.EnterMode(ProgressMode::Copy, 0);
    // QueuedConnection defers the click until an event loop runs, which here happens only inside
    // CopyFiles.
    QMetaObject::invokeMethod(
        &w, [&w] { w.findChild<QPushButton*>(QStringLiteral("Button1"))->click(); }, Qt::QueuedConnection);
    r = w.CopyFiles({(dir / "big").string()}, {(dir / "partial").string()},
                    static_cast<std::int64_t>(big.size()));
    QCOMPARE(r.status, cachesearch::CopyResult::Cancelled);
    // The cancelled copy leaves its partial target in place, shorter than the source.
    QVERIFY(fs::exists(dir / "partial"));
    QVERIFY(fs::file_size(dir / "partial") < big.size());
    QVERIFY(!w.isVisible());
  }
};

QTEST_MAIN(ProgressWindowTest)
#include "cache_progress_window_test.moc"
