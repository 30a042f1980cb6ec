#pragma once
// A main window's page browser events, translated into calls on the page analysis, the
// navigation rules and the window's bars and commands (the table is in page_events.cpp).
#include <QObject>
#include <QUrl>
#include <memory>

#include "korvane/rules/navigation_rules.h"
#include "korvane/shell/page_browser.h"

class QWebEngineFullScreenRequest;
class QWebEngineLoadingInfo;

namespace korvane::shell {

class MainWindow;

// Addresses reach the user readable, with the shell's aliases.
QString ShownAddress(const QUrl& url);

class PageEvents : public QObject {
 public:
  PageEvents(MainWindow& window, PageBrowser& page);
  ~PageEvents() override;

  // Connects the page's events; they may use everything the window builds after this.
  void Connect();
  // The hidden page that took the page's last new window, if any.
  PageBrowser* Catcher() const { return popupCatcher_.get(); }

 private:
  void OnCommandStateChange();
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnUrlChanged(const QUrl& url);
  void OnTitleChanged(const QString& title);
  void OnLinkHovered(const QString& url);
  void ShowLoading(bool loading, int percent);
  void OnFullScreenRequested(QWebEngineFullScreenRequest request);
  bool OnBeforeNavigate(const QUrl& url, bool topLevel, bool fromCatcher = false);
  QWebEnginePage* OnNewWindow();

  MainWindow& window_;
  PageBrowser& page_;
  rules::NavigationRules rules_;
  std::unique_ptr<PageBrowser> popupCatcher_;
  bool documentCompleted_ = true;
  Qt::WindowStates stateBeforeFullScreen_;
};

}  // namespace korvane::shell
