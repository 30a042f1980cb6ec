#pragma once
// What one Korvane process holds for all its main windows: the folders, FINI.ini, the user
// store, the tables loaded at start, the engine profile, the launcher and the visited
// addresses. Every main window shares the profile, so a page opened by another start of the
// program runs in this process (one process per user session).
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "common/launcher.h"
#include "common/user_store.h"
#include "korvane/rules/start_address.h"

class QWebEngineProfile;
class QWebEngineDownloadRequest;

namespace korvane::shell {

class DownloadCenter;
class MainWindow;
class TrafficWatchHost;
class UpdateTimer;

struct ShellOptions {
  std::string programFolder;      // with a trailing "/"
  std::string stateFolder;        // FINI.ini, data.dat
  std::string dataFolder;         // visited addresses, the engine's storage
  std::string userStorePath;      // the user store's file
  std::string engineCacheFolder;  // the profile's disk cache
  // A persistent named profile; tests and the command line use a temporary one.
  bool persistentProfile = true;
  // Downloads ask where to save; a headless run cancels them.
  bool interactive = true;
  // The links of each refresh are probed; a headless run shows them as the page gave them.
  bool probe = true;
  Launcher* launcher = nullptr;  // nullptr: start programs with QProcess
  // The capture helper the traffic watcher runs; empty: no live capture.
  std::string snifferPath;
  // The first window asks for the user's service once per user; tests and headless runs do not.
  bool askServiceAtFirstRun = false;
  // The self-update; ForCurrentUser turns it on when the program folder holds the state.
  bool selfUpdate = false;
  // libcurl resolve entries ("HOST:PORT:ADDRESS") for downloads resumed outside the engine.
  std::vector<std::string> curlResolve;

  // The folders of the running program and the current user.
  static ShellOptions ForCurrentUser();
};

class Shell : public QObject {
  Q_OBJECT
 public:
  explicit Shell(ShellOptions options);
  ~Shell() override;

  const ShellOptions& Options() const { return options_; }
  QWebEngineProfile* Profile() const { return profile_; }
  IniFile& Settings() { return settings_; }
  UserStore& Store() { return store_; }
  // Starts programs; a new Korvane window opens in this process.
  Launcher& Launch() { return *ownWindowsLauncher_; }
  rules::VisitedAddresses& Visited() { return visited_; }
  const std::vector<std::string>& MimeTable() const { return mime_; }
  const std::vector<std::string>& SignatureTable() const { return signatures_; }
  int EngineMajorVersion() const { return engineMajor_; }

  // A new main window that opens startAddress first (display or navigation form; empty: the
  // home page), shown.
  MainWindow* OpenWindow(const std::string& startAddress);
  // A main window for a page the engine opens itself (a new window left to the browser).
  MainWindow* OpenWindowForEngine();
  const std::vector<MainWindow*>& Windows() const { return windows_; }
  TrafficWatchHost& Traffic() { return *traffic_; }
  // Nothing when the self-update is off.
  UpdateTimer* Updates() const { return updates_.get(); }
  DownloadCenter& Downloads() { return *downloads_; }

 private:
  void Route(QWebEngineDownloadRequest* request);
  MainWindow* Add(MainWindow* w);

  ShellOptions options_;
  IniFile settings_;
  UserStore store_;
  std::unique_ptr<Launcher> ownLauncher_;
  Launcher* launcher_;
  std::unique_ptr<Launcher> ownWindowsLauncher_;
  rules::VisitedAddresses visited_;
  std::vector<std::string> mime_, signatures_;
  QWebEngineProfile* profile_ = nullptr;
  int engineMajor_ = 0;
  std::vector<MainWindow*> windows_;
  std::unique_ptr<UpdateTimer> updates_;
  std::unique_ptr<DownloadCenter> downloads_;  // goes before the profile its downloads run in
  std::unique_ptr<TrafficWatchHost> traffic_;  // last: its capture stops first
};

// Starts programs by path, without arguments.
class ProcessLauncher : public Launcher {
 public:
  bool Start(const std::string& path) override;
};

}  // namespace korvane::shell
