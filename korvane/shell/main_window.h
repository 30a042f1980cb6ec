#pragma once
// Korvane's main window: tool bars, address box, menus, the page browser, the links pane, and
// the translation of the page browser's events into calls on the page analysis.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "korvane/links/link_list.h"
#include "korvane/shell/core/interface_texts.h"
#include "korvane/shell/core/navigation_rules.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStringListModel;
class QToolButton;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;

namespace korvane::shell {

class AnalysisHost;
class PageBrowser;
class PaneController;
class Shell;

class MainWindow : public QMainWindow, private LinkListView {
  Q_OBJECT
 public:
  // startAddress: the first page (empty: the home page); navigateAtShow false when the engine
  // itself loads a page into this window.
  MainWindow(Shell& shell, const std::string& startAddress, bool navigateAtShow);
  ~MainWindow() override;

  bool Owns(QWebEnginePage* page) const;
  void OfferDownload(QWebEngineDownloadRequest* request);

  // For tests and the command line.
  PageBrowser* Page() const { return page_; }
  AnalysisHost& Host() { return *host_; }
  const InterfaceTexts& Texts() const { return texts_; }
  const std::string& StartAddressText() const { return startAddress_; }
  const std::string& CurrentPageAddress() const;
  QString EmptyPanePage() const { return emptyPane_; }
  PaneController& Pane() { return *paneController_; }
  QLineEdit* AddressBox() const { return address_; }
  void Navigate(const std::string& navigationAddress);
  void GoClicked();

  // Where an intercepted address (a torrent, an image file) goes instead of the browser.
  std::function<void(const std::string&)> handToDownloader;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  // Page browser events (see the table in main_window.cpp).
  void ConnectBrowserEvents();
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnUrlChanged(const QUrl& url);
  void OnTitleChanged(const QString& title);
  void OnLinkHovered(const QString& url);
  void OnCommandStateChange();
  bool OnBeforeNavigate(const QUrl& url, bool topLevel);
  QWebEnginePage* OnNewWindow();
  void HandToDownloader(const std::string& address);

  void BuildToolBars();
  void BuildMenus();
  void BuildPane();
  void ApplyTexts();
  void ApplyPaneLayout();
  void SaveGeometryLater();
  void SaveGeometryNow();
  void OpenInNewWindow(const std::string& address);
  void ShowAbout();
  void FindInPage(QWebEnginePage* page);
  QAction* Action(const char* name, QMenu* menu, const QKeySequence& key = {});

  // LinkListView
  void ShowEmptyPane() override;
  void SavePaneScroll() override;
  void RestorePaneScroll() override;
  void RenderPane() override;
  void StartProbing(const std::vector<std::string>& unprobedLinks) override;
  void WriteRemoveIdentical(bool on) override;
  void MenuStateChanged() override;

  Shell& shell_;
  InterfaceTexts texts_;
  NavigationRules rules_;
  std::string homePage_, videoSearchPage_, audioSearchPage_;  // navigation form
  std::string startAddress_;
  bool navigateAtShow_;
  bool shown_ = false;
  bool documentCompleted_ = true;
  bool facebookStart_ = false;
  QString emptyPane_;
  QString lastFind_;

  PageBrowser* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  QWebEngineView* pane_ = nullptr;
  PageBrowser* panePage_ = nullptr;
  QSplitter* splitter_ = nullptr;
  std::unique_ptr<PageBrowser> popupCatcher_;
  std::unique_ptr<AnalysisHost> host_;
  std::unique_ptr<PaneController> paneController_;

  QLineEdit* address_ = nullptr;
  QStringListModel* suggestions_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QToolButton* goButton_ = nullptr;
  QToolButton* favoriteButton_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  std::map<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
  QTimer geometryTimer_;
};

}  // namespace korvane::shell
