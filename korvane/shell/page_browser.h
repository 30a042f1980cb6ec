#pragma once
// A page of the engine whose navigation and new-window requests the owner decides. Used for the
// main page browser, the hidden pop-up catcher and the hidden secondary browser.
#include <QWebEnginePage>
#include <functional>

namespace korvane::shell {

class PageBrowser : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

  // BeforeNavigate2: false cancels the navigation.
  std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)> onNavigate;
  // NewWindow2: the page that takes the new window, or nullptr to refuse it.
  std::function<QWebEnginePage*(WebWindowType type)> onCreateWindow;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  // Script errors and console output never reach the user (the browser is silent).
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {
  }
};

}  // namespace korvane::shell
