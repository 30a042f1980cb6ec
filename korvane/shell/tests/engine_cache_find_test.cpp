// End to end: a service page plays a song from a local nginx; the real engine keeps it in its
// disk cache, which is Korvane's own cache folder; "find in cache" on the window's menu saves it
// under the link's title, byte for byte.
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "cachesearch/entry_body.h"
#include "common/files.h"
#include "common/launcher.h"
#include "common/paths.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/cache_commands.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/tests/test_shell_options.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace korvane::shell {
using testing::ShellOptionsIn;
namespace {

korvane::testing::NginxServer* server = nullptr;
// Outlives the application: the engine writes its profile's files until it has shut down.
TestFolder* engineFolder = nullptr;

// The format of the cache file under folder whose body equals content, if any.
std::optional<cachesearch::EntryFormat> CachedCopyOf(const std::string& folder, const std::string& content) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    try {
      const cachesearch::SourceFile file(it->path().string());
      const cachesearch::EntryBody body = cachesearch::LocateBody(file);
      if (body.size != static_cast<std::int64_t>(content.size())) continue;
      if (cachesearch::ReadBodyHead(file, body, content.size()) == content) return body.format;
    } catch (const std::system_error&) {
      // The engine renames and removes its files while we look.
    }
  }
  return std::nullopt;
}

std::string Listing(const std::string& folder) {
  std::string out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) out += it->path().string() + " " + std::to_string(it->file_size(ec)) + "\n";
  return out;
}

}  // namespace

class EngineCacheFindTest : public QObject {
  Q_OBJECT

 private slots:
  void aPlayedSongIsSavedFromTheEngineCacheUnderItsTitle() {
    TestFolder& folder = *engineFolder;
    for (const char* table : {"mim.txt", "sgn.txt"})
      fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / table, folder / table);
    // The user's cache home is the test's: the profile's disk cache and the folder "find in
    // cache" searches for this browser are both derived from it, as for a real user.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(folder / "home-cache"));
    const std::string cacheFolder = EngineCacheFolder();
    QCOMPARE(ShellOptions::ForCurrentUser().engineCacheFolder, cacheFolder);
    RecordingLauncher launcher;
    ShellOptions o = ShellOptionsIn(folder, &launcher);
    o.engineCacheFolder = cacheFolder;
    o.persistentProfile = true;
    auto shell = std::make_unique<Shell>(o);
    // The page starts its player itself, as service pages do.
    shell->Profile()->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

    // A real MP3, so that the player takes it whole.
    const std::string song =
        ReadWholeFile(KORVANE_SOURCE_DIR "/tests/fixtures/caches/origin/parts.mp3").value_or("");
    QVERIFY(!song.empty());
    server->WriteFile("m/song.mp3", song);
    const std::string media = server->Url("/m/song.mp3");
    server->WriteFile("play.html",
                      "<html><head><title>Songs</title></head><body><div class=audioList>"
                      "<div class=audioSong title=\"Singer - Song\" url=\"" +
                          media +
                          "\"></div><div class=audioTime>0:19</div></div>"
                          "<audio id=player preload=auto autoplay src=\"" +
                          media + "\"></audio></body></html>");
    MainWindow* w = shell->OpenWindow(
        "http://vkontakte.test/play.html");  // every host reaches the server (resolver rules)
    auto& links = w->Host().Links();
    // The song's row, once probed.
    auto songRow = [&]() -> std::optional<ShownRow> {
      for (const ShownRow& r : links.ShownLinks)
        if (r.Address == media && !r.Size.empty() && w->Pane().Probes().Idle()) return r;
      return std::nullopt;
    };
    auto rowsText = [&] {
      QString text;
      for (const ShownRow& r : links.AllShownLinks)
        text += QString::fromStdString(r.Title + " | " + r.Address + " | " + r.Size + " | " + r.Kind + "\n");
      return text;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(songRow().has_value(), qPrintable(rowsText()), 60000);
    const ShownRow row = *songRow();
    QCOMPARE(row.Size, std::to_string(song.size()));

    // The player asks for byte ranges, so the engine keeps the song as a sparse entry and writes
    // each range as it arrives: once the whole body is there, it can be read while the page
    // still holds the entry open, and nothing needs flushing.
    QTRY_VERIFY2_WITH_TIMEOUT(CachedCopyOf(cacheFolder, song).has_value(),
                              qPrintable(QString::fromStdString(Listing(cacheFolder))), 60000);
    QVERIFY(*CachedCopyOf(cacheFolder, song) != cachesearch::EntryFormat::Plain);  // the engine's own

    auto* commands = w->findChild<CacheCommands*>();
    QVERIFY(commands);
    const fs::path out = folder / "saved";
    fs::create_directories(out);
    QString proposed;
    int dialogs = 0;
    commands->askSaveName = [&](const QString& name, const QString&) {
      ++dialogs;
      proposed = name;
      return QString::fromStdString((out / name.toStdString()).string());
    };
    QString error;
    commands->showError = [&error](const QString& text) { error = text; };

    // "Найти в кэше" → this browser, from the links window's menu.
    QAction* find = w->findChild<QAction*>(QStringLiteral("KRVIE"));
    QVERIFY(find);
    QTRY_VERIFY_WITH_TIMEOUT(find->isEnabled(), 20000);
    find->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!commands->Progress().Working(), 60000);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(dialogs, 1);
    QCOMPARE(proposed.toStdString(), row.Title + (row.Info.empty() ? "" : " - " + row.Info));
    QCOMPARE(row.Kind, std::string("mp3"));  // from the served type: the name's extension
    const fs::path saved = out / (proposed.toStdString() + ".mp3");
    QVERIFY2(ReadWholeFile(saved.string()).value_or("") == song,
             qPrintable(QString::fromStdString(Listing(out))));
    shell.reset();
  }
};

}  // namespace korvane::shell

int main(int argc, char** argv) {
  korvane::testing::NginxServer nginx(
      "    location /m/ { types { audio/mpeg mp3; } add_header Cache-Control \"public, max-age=86400\"; }\n",
      "  types { text/html html; }\n");
  if (!nginx.Start()) {
    std::fprintf(stderr, "nginx: %s\n", nginx.Error().c_str());
    return 1;
  }
  korvane::shell::server = &nginx;
  // The inner quotes matter: the engine splits its flags at blanks.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
          "--host-resolver-rules=\"MAP * 127.0.0.1:" + QByteArray::number(nginx.Port()) + "\"");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  korvane::TestFolder folder;
  korvane::shell::engineFolder = &folder;
  QApplication app(argc, argv);
  korvane::shell::EngineCacheFindTest tests;
  return QTest::qExec(&tests, argc, argv);
}

#include "engine_cache_find_test.moc"
