#pragma once
// The source of a page as it was loaded, not the live document: the engine's HTML-only save,
// which takes the main resource from the engine's cache (or the network) byte for byte. The
// page's scripts cannot change it, and its letter case and quoting are the page's own.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QWebEnginePage;
class QWebEngineDownloadRequest;

namespace korvane::shell {

class SourceFetcher : public QObject {
  Q_OBJECT
 public:
  using Done = std::function<void(std::optional<QByteArray>)>;
  explicit SourceFetcher(QWebEnginePage* page);
  ~SourceFetcher() override;

  // Calls done with the bytes, or nothing when the page cannot be saved (about:blank, a save
  // that fails or takes longer than a few seconds). Requests made while one runs share it.
  void Fetch(Done done);
  bool Busy() const { return !waiting_.empty(); }

  // True for the save requests of pages that have a fetcher: they are not the user's downloads.
  static bool Handles(QWebEngineDownloadRequest* request);

 private:
  bool Asked(QWebEngineDownloadRequest* request) const;
  void Take(QWebEngineDownloadRequest* request);
  void Finish(std::optional<QByteArray> bytes);
  QPointer<QWebEnginePage> page_;
  QTemporaryDir dir_;
  QString path_;
  int serial_ = 0;
  std::vector<Done> waiting_;
  QTimer timeout_;
  QPointer<QWebEngineDownloadRequest> request_;
};

}  // namespace korvane::shell
