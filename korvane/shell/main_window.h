#pragma once
// Korvane's main window: wires the page browser, the links pane, the command table's menus and
// tool bar, the address bar and the geometry keeping to the page analysis; PageEvents
// translates the page browser's events into calls on the analysis.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "common/launcher.h"
#include "korvane/links/link_list.h"
#include "korvane/rules/interface_texts.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/shell/window_commands.h"
#include "korvane/transfer/traffic_watcher.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QWebEnginePage;
class QWebEngineView;

namespace korvane::shell {

class AddressBar;
class AnalysisHost;
class CaptureWindow;
class FavouritesMenu;
class SettingsWindow;
class PageBrowser;
class PageEvents;
class PaneController;
class ReportingLauncher;
class Shell;
class StreamHost;
class WindowGeometry;

class MainWindow : public QMainWindow, private LinkListView {
  Q_OBJECT
 public:
  // startAddress: the first page (empty: the home page); navigateAtShow false when the engine
  // itself loads a page into this window.
  MainWindow(Shell& shell, const std::string& startAddress, bool navigateAtShow);
  ~MainWindow() override;

  bool Owns(QWebEnginePage* page) const;
  // The items of the command table; the pane controller handles its own commands through them.
  WindowCommands& Commands() { return *commands_; }

  // For tests and the command line.
  PageBrowser* Page() const { return page_; }
  AnalysisHost& Host() { return *host_; }
  const rules::InterfaceTexts& Texts() const { return texts_; }
  const std::string& StartAddressText() const { return startAddress_; }
  const std::string& CurrentPageAddress() const;
  QString EmptyPanePage() const { return emptyPane_; }
  PaneController& Pane() { return *paneController_; }
  StreamHost& Streams() { return *streams_; }
  // A traffic report: a stream goes to the streams, a stream's segment nowhere, media to the list.
  void OfferSniffed(const SniffedReport& report);
  QLineEdit* AddressBox() const;
  AddressBar& Addresses() const { return *addressBar_; }
  void Navigate(const std::string& navigationAddress);
  void GoClicked();
  // Starts Dramlet and Vantrel; a failed start shows in the status bar.
  Launcher& ProgramLauncher();
  // Finds text in the page or the pane; "not found" shows in the status bar.
  void FindText(QWebEnginePage* page, const QString& text);

  FavouritesMenu& Favourites() { return *favourites_; }
  SettingsWindow& Settings() { return *settings_; }
  // Fills the Go menu's service submenus and the settings window's lists from slist.ini.
  void LoadServiceList();
  // The settings window's OK or the first-run chooser's changed the pages.
  void SetSearchPages(const std::string& home, const std::string& video, const std::string& audio);

  // Where an intercepted address (a torrent, an image file) goes instead of the browser.
  std::function<void(const std::string&)> handToDownloader;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  friend class PageEvents;  // the page's events drive the window's bars and commands

  void BuildPane();
  void SetInitialChecks();
  void ApplyPaneLayout();

  // The commands of the table this window handles.
  void RunCommand(Command command, bool checked);
  void OpenLocalFile();
  void FindInPage(QWebEnginePage* page, const char* captionKey);
  void ChooseIdentityRule(IdentityRule rule);
  void TogglePaneOnRight(bool on);
  void StartVantrel();
  void OpenInNewWindow(const std::string& address);
  void ShowAbout();
  void ShowSettings();
  void ChooseServiceAtFirstRun();
  void ShowRunningDownloads();

  // LinkListView
  void ShowEmptyPane() override;
  void SavePaneScroll() override;
  void RestorePaneScroll() override;
  void RenderPane() override;
  void RenderPaneKeepingScroll() override;
  void StartProbing(const std::vector<std::string>& unprobedLinks) override;
  void ReevaluateCapture() override;
  void WriteRemoveIdentical(bool on) override;
  void MenuStateChanged() override;

  Shell& shell_;
  rules::InterfaceTexts texts_;
  rules::SearchPages pages_;  // navigation form
  std::string startAddress_;
  bool navigateAtShow_;
  bool shown_ = false;
  QString emptyPane_;
  QString lastFind_;

  PageBrowser* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  QWebEngineView* pane_ = nullptr;
  PageBrowser* panePage_ = nullptr;
  QSplitter* splitter_ = nullptr;
  std::unique_ptr<PageEvents> events_;
  std::unique_ptr<AnalysisHost> host_;
  std::unique_ptr<WindowCommands> commands_;
  std::unique_ptr<PaneController> paneController_;
  std::unique_ptr<StreamHost> streams_;
  std::unique_ptr<CaptureWindow> capture_;
  AddressBar* addressBar_ = nullptr;
  WindowGeometry* geometry_ = nullptr;
  QLabel* progress_ = nullptr;
  QLabel* runningDownloads_ = nullptr;
  std::unique_ptr<ReportingLauncher> launcher_;
  FavouritesMenu* favourites_ = nullptr;
  std::unique_ptr<SettingsWindow> settings_;
};

}  // namespace korvane::shell
