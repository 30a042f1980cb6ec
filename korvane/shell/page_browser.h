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

  // Ends the page's service (a replaced pop-up catcher): from now on it refuses every
  // navigation and window without asking its owner, and it is deleted once control is back in
  // the event loop, never inside a call of its own (it may be the very page whose createWindow
  // replaces it). keeper takes it over meanwhile, so that it never outlives its window.
  void RetireLater(QObject* keeper);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  // Script errors and console output never reach the user (the browser is silent).
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {
  }

 private:
  bool retired_ = false;
};

}  // namespace korvane::shell
