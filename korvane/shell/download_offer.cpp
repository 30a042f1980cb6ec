/*
 * Lets the user choose where a browser download goes, or cancels it, then reports its progress and
 * its end in the window's status bar.
 */
#include "korvane/shell/download_offer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QWebEngineDownloadRequest>

namespace korvane::shell {

void OfferDownload(QWebEngineDownloadRequest* request, QMainWindow& window, bool interactive) {
  // With no user to answer the dialog, the request is cancelled outright.
  if (!interactive) {
    request->cancel();
    return;
  }
  const QString suggested = QDir(request->downloadDirectory()).filePath(request->suggestedFileName());
  const QString path = QFileDialog::getSaveFileName(&window, QString(), suggested);
  // An empty path means the dialog was closed without a choice.
  if (path.isEmpty()) {
    request->cancel();
    return;
  }
  const QFileInfo target(path);
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  // "Save page": an .mht(ml) name keeps the page in one archive, any other the page and its
  // files beside it.
  if (request->isSavePageDownload()) {
    const QString suffix = target.suffix().toLower();
    request->setSavePageFormat(suffix == QStringLiteral("mht") || suffix == QStringLiteral("mhtml")
                                   ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                                   : QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
  }
  const QString name = target.fileName();
  // The QPointer makes the handlers do nothing once the status bar is gone. Using the window as
  // connection context drops them along with the window.
  QPointer<QStatusBar> bar = window.statusBar();
  QObject::connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, &window, [request, name, bar] {
    if (!bar) return;
    const qint64 total = request->totalBytes();
    const qint64 got = request->receivedBytes();
    // With a known size it shows a percentage, so 512 of 2048 bytes gives 25%; otherwise it shows
    // the byte count.
    bar->showMessage(total > 0 ? QStringLiteral(" %1: %2%").arg(name).arg(got * 100 / total)
                               : QStringLiteral(" %1: %2").arg(name).arg(got));
  });
  QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, &window, [request, name, bar] {
    if (!bar || !request->isFinished()) return;
    // Any end other than completion shows the engine's interrupt reason.
    bar->showMessage(request->state() == QWebEngineDownloadRequest::DownloadCompleted
                         ? QStringLiteral(" %1: 100%").arg(name)
                         : QStringLiteral(" %1: %2").arg(name, request->interruptReasonString()));
  });
  // Accepted only after the folder, name, save format and handlers are all set.
  request->accept();
}

}  // namespace korvane::shell
