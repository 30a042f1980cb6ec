// Streams in a main window with the real engine: a page's player fetches an HLS master, the pane
// lists one entry per variant and nothing of its segments, and a click saves a variant as one
// file that ffprobe can read.
#include <QAction>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korvane/shell/analysis_host.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/stream_host.h"
#include "korvane/shell/tests/engine_test_main.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "korvane/shell/traffic_watch_host.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

using korvane::shell::testing::Server;
using korvane::shell::testing::ShellOptionsIn;

namespace korvane::shell {
namespace {

namespace fs = std::filesystem;

// The fixtures' clip lasts 4 s in 1 s segments.
constexpr double kClipSeconds = 4.0;
constexpr double kSegmentSeconds = 1.0;

struct Program {
  TestFolder folder;
  RecordingLauncher launcher;
  std::unique_ptr<Shell> shell;

  Program() {
    // Dramlet is chosen: a stream is saved here all the same.
    std::ofstream(folder / "FINI.ini") << "[Options]\ndfolder=" << (folder / "saved") << "\n";
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.probe = false;
    shell = std::make_unique<Shell>(o);
  }
};

std::vector<std::string> Field(MainWindow* w, LinkField field) {
  const LinkStore& store = w->Host().Links().PageLinks;
  std::vector<std::string> out;
  for (std::size_t r = 0; r < store.RecordCount(); ++r) out.push_back(store.Field(r, field));
  return out;
}

double FfprobeSeconds(const std::string& folder, const std::string& file) {
  auto r = korvane::testing::RunProgram(
      folder, "/usr/bin/ffprobe",
      {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file});
  std::istringstream in(r.out);
  double seconds = -1;
  in >> seconds;
  return seconds;
}

}  // namespace

class StreamWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    fs::copy(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/streams", Server()->Root() + "streams",
             fs::copy_options::recursive);
    // The player's script fetches the master as hls.js would, then its first segment.
    Server()->WriteFile("player.html",
                        "<html><head><title>Clip</title></head><body><video id=v></video><script>"
                        "fetch('/streams/hls_ts/master.m3u8').then(r => r.text())"
                        ".then(() => fetch('/streams/hls_ts/hi/seg000.ts'));</script></body></html>");
  }

  void playerStreamIsListedByVariantsAndSaved() {
    Program p;
    const QString page = QString::fromStdString(Server()->Url("/player.html"));
    MainWindow* w = p.shell->OpenWindow(page.toStdString());
    QSignalSpy read(&w->Streams(), &StreamHost::StreamRead);
    QAction* dramlet = w->findChild<QAction*>(QStringLiteral("Dml"));
    QVERIFY(dramlet);
    dramlet->setChecked(true);
    QVERIFY(read.wait(20000) || read.count() > 0);
    QCOMPARE(read.first().at(2).toString(), QString());
    QCOMPARE(read.first().at(1).toInt(), 2);
    const std::string base = Server()->Url("/streams/hls_ts/");
    QTRY_VERIFY_WITH_TIMEOUT(!w->Host().Pending(), 10000);
    // Best first; the master and the segments are not listed.
    QCOMPARE(Field(w, LinkField::Address),
             (std::vector<std::string>{base + "hi/index.m3u8", base + "lo/index.m3u8"}));
    QCOMPARE(Field(w, LinkField::Kind), (std::vector<std::string>{"m3u8", "m3u8"}));
    QCOMPARE(Field(w, LinkField::Info),
             (std::vector<std::string>{"160x120 110 kbit/s ~", "96x72 60 kbit/s ~"}));
    QCOMPARE(Field(w, LinkField::Size), (std::vector<std::string>{"55000", "30000"}));
    QCOMPARE(Field(w, LinkField::Title), (std::vector<std::string>{"Clip", "Clip (2)"}));
    // Seeded, so never probed.
    QVERIFY(w->Host().Links().Cache().Find(base + "hi/index.m3u8"));
    QVERIFY(w->Streams().IsSegment(base + "hi/seg000.ts"));
    // The watcher's later reports of a segment or of the manifest again add nothing.
    p.shell->Traffic().HandOut({base + "lo/seg001.ts", "250000", "ts"});
    p.shell->Traffic().HandOut({base + "master.m3u8", "", "m3u8"});
    p.shell->Traffic().HandOut({"http://media.test/other.mp4", "300000", "mp4"});
    QTRY_VERIFY_WITH_TIMEOUT(Field(w, LinkField::Address).size() == 3, 10000);
    QVERIFY(QTest::qWaitFor([&] { return !w->Host().Pending(); }, 10000));
    QCOMPARE(Field(w, LinkField::Address),
             (std::vector<std::string>{"http://media.test/other.mp4", base + "hi/index.m3u8",
                                       base + "lo/index.m3u8"}));
    QCOMPARE(read.count(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(w->Host().Links().ShownLinks.size() == 3, 10000);
    const std::string address = w->Host().Links().ShownLinks[1].Address;
    QCOMPARE(address, base + "hi/index.m3u8");
    QSignalSpy started(&w->Streams(), &StreamHost::SaveStarted);
    QSignalSpy progressed(&w->Streams(), &StreamHost::SaveProgressed);
    QSignalSpy ended(&w->Streams(), &StreamHost::SaveEnded);
    w->Pane().PaneClicked(1, QString::fromStdString(address));
    QCOMPARE(started.count(), 1);
    QVERIFY(ended.wait(30000) || ended.count() > 0);
    QVERIFY2(ended.first().at(1).toBool(), qPrintable(ended.first().at(3).toString()));
    const std::string saved = ended.first().at(2).toString().toStdString();
    QCOMPARE(saved, p.folder / "saved/Clip.ts");
    QVERIFY(!fs::exists(saved + ".part"));
    QVERIFY(p.launcher.started.empty());
    // Progress ends at every segment.
    QVERIFY(!progressed.isEmpty());
    QCOMPARE(progressed.last().at(1).toLongLong(), progressed.last().at(2).toLongLong());
    QCOMPARE(progressed.last().at(2).toLongLong(), 4);
    // The save is a row of the downloads window, counted by segments and finished with the
    // file's bytes.
    const auto& downloads = p.shell->Downloads().Rows().Rows();
    QCOMPARE(downloads.size(), std::size_t{1});
    QCOMPARE(downloads[0].name, std::string("Clip.ts"));
    QVERIFY(downloads[0].stream && downloads[0].state == rules::DownloadState::Finished);
    QCOMPARE(downloads[0].segmentsTotal, std::int64_t{4});
    QCOMPARE(downloads[0].received, static_cast<std::int64_t>(fs::file_size(saved)));
    const double seconds = FfprobeSeconds(p.folder.Path(), saved);
    QVERIFY2(std::abs(seconds - kClipSeconds) <= kSegmentSeconds, qPrintable(QString::number(seconds)));
  }

  void probeAnswersOfManifestsAreStreams() {
    struct Recording : ProbeTarget {
      std::vector<std::string> applied;
      void ApplyProbeResult(std::size_t, const std::string& address, const std::string&,
                            const std::string&) override {
        applied.push_back(address);
      }
      void RememberProbeResults(std::vector<std::string>) override {}
      void RedrawPane() override {}
    } inner;
    std::vector<std::string> streams;
    StreamProbeTarget target(inner, [&](const std::string& address) { streams.push_back(address); });
    target.ApplyProbeResult(0, "http://cdn.test/a.m3u8", "", "m3u8");
    target.ApplyProbeResult(1, "http://cdn.test/b?x", "", "mpd");
    target.ApplyProbeResult(2, "http://cdn.test/c.mp4", "900000", "mp4");
    QCOMPARE(inner.applied.size(), std::size_t{3});
    QCOMPARE(streams, (std::vector<std::string>{"http://cdn.test/a.m3u8", "http://cdn.test/b?x"}));
  }

  void streamRowCancelStopsTheSaveAndNothingRestartsIt() {
    Program p;
    DownloadCenter& downloads = p.shell->Downloads();
    int stops = 0;
    const std::string path = p.folder / "saved/x.ts";
    const auto id =
        downloads.TrackStreamSave(path, "http://cdn.test/hi/i.m3u8", "http://site.test/", [&] { ++stops; });
    downloads.StreamSaveProgress(id, 1, 4, 1000);
    QCOMPARE(rules::RowPercent(*downloads.Rows().Find(id)), 25);
    downloads.Pause(id);
    downloads.Cancel(id);
    downloads.Cancel(id);
    QCOMPARE(stops, 1);
    // The saver's late report of its stop leaves the row cancelled; a retry fetches nothing.
    downloads.StreamSaveEnded(id, false, "stopped");
    QVERIFY(downloads.Rows().Find(id)->state == rules::DownloadState::Cancelled);
    downloads.Retry(id);
    QVERIFY(downloads.Rows().Find(id)->state == rules::DownloadState::Cancelled);
    // A failed save says why and is not retried through the engine.
    const auto failed = downloads.TrackStreamSave(path, "http://cdn.test/hi/i.m3u8", {}, [] {});
    downloads.StreamSaveEnded(failed, false, "Поток защищён, сохранить нельзя");
    QCOMPARE(rules::DownloadStateText(*downloads.Rows().Find(failed)),
             std::string("Ошибка: Поток защищён, сохранить нельзя"));
    downloads.Retry(failed);
    QVERIFY(downloads.Rows().Find(failed)->state == rules::DownloadState::Failed);
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  return korvane::shell::testing::RunEngineTests<korvane::shell::StreamWindowTest>(argc, argv);
}

#include "stream_window_test.moc"
