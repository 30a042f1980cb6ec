#pragma once
// Every download of the process: Korvane's own (a list row fetched through the engine when no
// Dramlet is there) and the ones pages start, their rows in the downloads window, what the row
// buttons do, and the list in "downloads.ini" across restarts.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korvane/links/link_list.h"
#include "korvane/rules/download_rows.h"
#include "korvane/shell/qt_ui_thread.h"

class QWebEngineDownloadRequest;

namespace korvane {
class DownloadFile;
}

namespace korvane::shell {

class DownloadsWindow;
class ProfileCookieJar;
class Shell;

inline constexpr char DownloadsFileName[] = "downloads.ini";

class DownloadCenter : public QObject {
  Q_OBJECT
 public:
  explicit DownloadCenter(Shell& shell);
  ~DownloadCenter() override;

  // A list row fetched by page's engine into the download folder (no save dialog). False when
  // no file could be reserved for it.
  bool DownloadListRow(QWebEnginePage* page, const ShownRow& row);
  // The profile's downloadRequested: true when the request is one of Korvane's own, which is
  // then accepted here.
  bool TakeOwn(QWebEngineDownloadRequest* request);
  // A page's download the user accepted through the save dialog.
  void TrackPageDownload(QWebEngineDownloadRequest* request);
  // The Referer a fetch of url carries; empty when it is none of ours.
  QString ReferrerFor(const QUrl& url) const;

  const rules::DownloadRows& Rows() const { return rows_; }
  // The folder the settings name for downloads.
  std::string Folder() const;
  // The window, created hidden on first use; Show raises it.
  DownloadsWindow& Window();
  void Show();

  // The row buttons.
  void Pause(std::uint64_t id);
  void Resume(std::uint64_t id);
  void Cancel(std::uint64_t id);
  void Retry(std::uint64_t id);
  void Remove(std::uint64_t id);
  void OpenFile(std::uint64_t id);
  void ShowInFolder(std::uint64_t id);
  bool CanResume(std::uint64_t id) const;

  // A stream's save, which its window runs: the row follows the reports below, and its cancel
  // calls `stop`. It has no pause, no resume and no retry (a click on the list entry saves anew).
  std::uint64_t TrackStreamSave(const std::string& path, const std::string& address,
                                const std::string& referrer, std::function<void()> stop);
  void StreamSaveProgress(std::uint64_t id, std::int64_t segmentsDone, std::int64_t segmentsTotal,
                          std::int64_t bytes);
  void StreamSaveEnded(std::uint64_t id, bool saved, const std::string& reason);

 signals:
  // Rows were added or removed.
  void RowsChanged();
  // A row's progress or state changed.
  void RowChanged(std::uint64_t id);
  void RunningCountChanged(int running);

 private:
  struct Asked {
    QPointer<QWebEnginePage> page;
    QString address;
    QString finalName;  // what the engine is told to suggest, unique in the folder
    std::uint64_t row = 0;
  };
  void Follow(QWebEngineDownloadRequest* request, std::uint64_t id);
  void Finished(QWebEngineDownloadRequest* request, std::uint64_t id);
  void Fetch(QWebEnginePage* page, std::uint64_t id);
  void ResumeFromDisk(std::uint64_t id);
  void DiskResumeDone(std::uint64_t id, bool complete, const std::string& reason);
  void StateChanged(std::uint64_t id);
  void Save() const;
  QWebEnginePage* AnyPage() const;
  void ShowOnFirstDownload();

  Shell& shell_;
  QtUiThread ui_;
  rules::DownloadRows rows_;
  std::vector<Asked> asked_;
  std::map<std::uint64_t, QPointer<QWebEngineDownloadRequest>> requests_;
  std::map<std::uint64_t, std::unique_ptr<DownloadFile>> diskResumes_;
  // The profile's cookies, for resumes outside the engine.
  ProfileCookieJar* cookies_;
  std::map<std::uint64_t, std::function<void()>> streamStops_;  // running stream saves
  QPointer<DownloadsWindow> window_;
  int lastRunning_ = 0;
  bool shownForDownloads_ = false;
};

}  // namespace korvane::shell
