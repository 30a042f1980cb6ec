#pragma once
// A file the page browser does not show: asked where to save it, then its progress in the
// window's status bar. A run without a user cancels it.
class QMainWindow;
class QWebEngineDownloadRequest;

namespace korvane::shell {

void OfferDownload(QWebEngineDownloadRequest* request, QMainWindow& window, bool interactive);

}  // namespace korvane::shell
