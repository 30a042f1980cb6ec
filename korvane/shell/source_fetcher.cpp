/*
 * Saves a page's main resource through the engine's HTML-only save into a temporary folder and
 * hands the file's bytes to every waiting callback. Fetch queues a callback and, when none was
 * waiting, starts one save. The profile's downloadRequested handler picks out that save by its
 * page and target path and passes it to Take, which accepts it and watches its state. Finish stops
 * the timer and answers all waiting callbacks at once. A process-wide registry maps each page to
 * its fetcher, so Handles can tell these saves from the user's downloads.
 */
#include "korvane/shell/source_fetcher.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace korvane::shell {
namespace {
// Shared by every fetcher, keyed by page, so the static Handles can reach the fetcher of a
// request's page; the destructor removes this fetcher's entries.
QHash<QWebEnginePage*, SourceFetcher*>& Registry() {
  static QHash<QWebEnginePage*, SourceFetcher*> registry;
  return registry;
}
// A save still running after this long is cancelled by the timer, and the waiting callbacks get
// nothing.
constexpr int kSaveTimeoutMs = 8000;
}  // namespace

SourceFetcher::SourceFetcher(QWebEnginePage* page) : QObject(page), page_(page) {
  Registry().insert(page, this);
  connect(page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* r) {
    if (Asked(r)) Take(r);
  });
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    if (request_) request_->cancel();
    Finish(std::nullopt);
  });
}

SourceFetcher::~SourceFetcher() {
  for (auto it = Registry().begin(); it != Registry().end();)
    it = it.value() == this ? Registry().erase(it) : std::next(it);
}

bool SourceFetcher::Handles(QWebEngineDownloadRequest* request) {
  const auto it = Registry().constFind(request->page());
  return it != Registry().constEnd() && it.value()->Asked(request);
}

// Only the save this fetcher asked for (its own file): the user's "Save page" is the user's.
bool SourceFetcher::Asked(QWebEngineDownloadRequest* request) const {
  // path_ is empty until the first Fetch, so no save matches before this fetcher has asked for
  // one.
  return request->isSavePageDownload() && request->page() == page_ && !path_.isEmpty() &&
         QDir(request->downloadDirectory()).filePath(request->downloadFileName()) == path_;
}

void SourceFetcher::Fetch(Done done) {
  waiting_.push_back(std::move(done));
  // A save is already running: this callback is answered when that save finishes.
  if (waiting_.size() > 1) return;
  const QUrl url = page_ ? page_->url() : QUrl();
  if (!page_ || !dir_.isValid() || url.isEmpty() || url.scheme() == QLatin1String("about") ||
      url.scheme() == QLatin1String("data")) {
    Finish(std::nullopt);
    return;
  }
  // A new file name each time, for example source-1.html and then source-2.html, so a late request
  // from an earlier save no longer matches path_.
  path_ = dir_.filePath(QStringLiteral("source-%1.html").arg(++serial_));
  timeout_.start(kSaveTimeoutMs);
  page_->save(path_, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
}

void SourceFetcher::Take(QWebEngineDownloadRequest* request) {
  if (waiting_.empty()) {
    request->cancel();
    return;
  }
  request_ = request;
  auto finished = [this, request] {
    // Finish clears request_, so once the save has been answered, later state changes of this
    // request do nothing.
    if (request != request_) return;
    if (request->state() == QWebEngineDownloadRequest::DownloadCompleted) {
      QFile file(path_);
      std::optional<QByteArray> bytes;
      if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
      // The file is removed whether or not it could be read.
      file.remove();
      Finish(bytes);
    } else if (request->state() == QWebEngineDownloadRequest::DownloadCancelled ||
               request->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
      Finish(std::nullopt);
    }
  };
  connect(request, &QWebEngineDownloadRequest::stateChanged, this, finished);
  if (request->state() == QWebEngineDownloadRequest::DownloadRequested) request->accept();
  // Called once now, because the request may already have reached its final state before the
  // connection was made.
  finished();
}

void SourceFetcher::Finish(std::optional<QByteArray> bytes) {
  timeout_.stop();
  request_ = nullptr;
  // The list is moved out before the calls, so a callback that calls Fetch again starts a new save
  // instead of joining this finished one.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done(bytes);
}

}  // namespace korvane::shell
