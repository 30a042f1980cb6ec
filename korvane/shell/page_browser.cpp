/*
 * Routes the engine page's navigation and new-window hooks to owner callbacks, until the page is
 * retired.
 */
#include "korvane/shell/page_browser.h"

namespace korvane::shell {

// A retired page refuses without asking; with no onNavigate set, every navigation proceeds.
bool PageBrowser::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (retired_) return false;
  return onNavigate ? onNavigate(url, type, isMainFrame) : true;
}

QWebEnginePage* PageBrowser::createWindow(WebWindowType type) {
  if (retired_) return nullptr;
  return onCreateWindow ? onCreateWindow(type) : nullptr;
}

void PageBrowser::RetireLater(QObject* keeper) {
  retired_ = true;
  setParent(keeper);
  deleteLater();
}

}  // namespace korvane::shell
