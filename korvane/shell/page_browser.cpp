#include "korvane/shell/page_browser.h"

namespace korvane::shell {

bool PageBrowser::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return onNavigate ? onNavigate(url, type, isMainFrame) : true;
}

QWebEnginePage* PageBrowser::createWindow(WebWindowType type) {
  return onCreateWindow ? onCreateWindow(type) : nullptr;
}

}  // namespace korvane::shell
