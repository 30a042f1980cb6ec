#include "korvane/shell/shell.h"

#include <QDir>
#include <QProcess>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <algorithm>

#include "common/files.h"
#include "common/paths.h"
#include "korvane/rules/shell_values.h"
#include "korvane/shell/download_offer.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/source_fetcher.h"
#include "korvane/shell/traffic_watch_host.h"
#include "korvane/shell/update_timer.h"
#include "korvane/transfer/packet_source.h"

namespace korvane::shell {
namespace {

std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  const auto text = ReadWholeFile(path);
  if (!text) return lines;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t end = text->find('\n', pos);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

// Starts programs through the launcher of the options and opens the program's own new windows
// here: a new process could not use the profile, and a file read by the next start loses and
// repeats addresses when several windows are asked for at once.
class OwnWindowsLauncher : public Launcher {
 public:
  OwnWindowsLauncher(Launcher& programs, Shell& shell) : programs_(programs), shell_(shell) {}
  bool Start(const std::string& path) override { return programs_.Start(path); }
  bool OpenWindow(const std::string& address) override {
    // Queued: callers are inside the engine's navigation and page callbacks.
    Shell* shell = &shell_;
    QMetaObject::invokeMethod(
        shell, [shell, address] { shell->OpenWindow(address); }, Qt::QueuedConnection);
    return true;
  }

 private:
  Launcher& programs_;
  Shell& shell_;
};

}  // namespace

ShellOptions ShellOptions::ForCurrentUser() {
  ShellOptions o;
  o.programFolder = ProgramFolder();
  o.stateFolder = StateFolder(o.programFolder);
  o.dataFolder = DataFolder();
  o.userStorePath = ConfigFolder() + std::string(UserStoreFileName);
  o.engineCacheFolder = EngineCacheFolder();
  o.snifferPath = SnifferHelperPath(o.programFolder);
  o.askServiceAtFirstRun = true;
  // A system-wide install keeps its state elsewhere and is updated by the system.
  o.selfUpdate = !o.programFolder.empty() && o.stateFolder == o.programFolder;
  return o;
}

bool ProcessLauncher::Start(const std::string& path) {
  return QProcess::startDetached(QString::fromStdString(path), {});
}

Shell::Shell(ShellOptions options)
    : options_(std::move(options)),
      settings_(options_.stateFolder + "FINI.ini"),
      store_(options_.userStorePath),
      ownLauncher_(options_.launcher ? nullptr : std::make_unique<ProcessLauncher>()),
      launcher_(options_.launcher ? options_.launcher : ownLauncher_.get()),
      ownWindowsLauncher_(std::make_unique<OwnWindowsLauncher>(*launcher_, *this)),
      visited_(options_.dataFolder + "visited.txt") {
  // Both tables ship with the program; a missing one reads as empty.
  mime_ = LinesOf(options_.programFolder + "mim.txt");
  signatures_ = LinesOf(options_.programFolder + "sgn.txt");
  WriteRegistryValue(store_, "ver", rules::ProgramVersion);

  if (options_.persistentProfile) {
    profile_ = new QWebEngineProfile(QString::fromLatin1(EngineProfileName), this);
    profile_->setCachePath(QString::fromStdString(options_.engineCacheFolder));
    profile_->setPersistentStoragePath(QString::fromStdString(options_.dataFolder + "engine"));
    profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  } else {
    profile_ = new QWebEngineProfile(this);  // off the record, memory cache
  }
  profile_->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  engineMajor_ = korvane::rules::EngineMajorVersion(profile_->httpUserAgent().toStdString());
  connect(profile_, &QWebEngineProfile::downloadRequested, this, &Shell::Route);
  traffic_ = std::make_unique<TrafficWatchHost>(*this, options_.snifferPath);
  if (options_.selfUpdate) updates_ = std::make_unique<UpdateTimer>(*this);
  downloads_ = std::make_unique<DownloadCenter>(*this);
}

Shell::~Shell() {
  // Windows own pages of the profile: they go first.
  auto windows = windows_;
  windows_.clear();
  for (auto* w : windows) delete w;
}

MainWindow* Shell::Add(MainWindow* w) {
  windows_.push_back(w);
  connect(w, &QObject::destroyed, this,
          [this, w] { windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end()); });
  return w;
}

MainWindow* Shell::OpenWindow(const std::string& startAddress) {
  auto* w = Add(new MainWindow(*this, startAddress, true));
  w->show();
  return w;
}

MainWindow* Shell::OpenWindowForEngine() {
  auto* w = Add(new MainWindow(*this, {}, false));
  w->show();
  return w;
}

void Shell::Route(QWebEngineDownloadRequest* request) {
  QWebEnginePage* page = request->page();
  if (SourceFetcher::Handles(request)) return;  // the page's source, taken by its fetcher
  if (downloads_->TakeOwn(request)) return;     // a list row, never through the save dialog
  for (auto* w : windows_)
    if (w->Owns(page)) {
      OfferDownload(request, *w, options_.interactive);
      downloads_->TrackPageDownload(request);
      return;
    }
  request->cancel();
}

}  // namespace korvane::shell
