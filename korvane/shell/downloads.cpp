/*
 * Keeps the shell's download list, saving it to the state folder after each state change. Rows
 * come from three sources. Own downloads of list links are asked of a page and claimed back in
 * TakeOwn through asked_. Downloads the page browser starts are followed as they come. Stream
 * saves get their progress and end from their saver, which also hands over a stop callback. Engine
 * requests sit in requests_ by row id and report through Follow and Finished. A failed row can
 * resume in the engine, resume from its part file through a DownloadFile, or start over.
 */
#include "korvane/shell/downloads.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <chrono>

#include "common/files.h"
#include "korvane/rules/browser_settings.h"
#include "common/paths.h"
#include "korvane/rules/own_download_files.h"
#include "korvane/shell/downloads_window.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/profile_cookies.h"
#include "korvane/shell/shell.h"
#include "korvane/transfer/download_file.h"
#include "korvane/transfer/download_naming.h"

namespace korvane::shell {
namespace {

// A steady clock keeps progress timing unaffected by changes to the system time.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The referrer as the engine lets it through for url (its default policy,
// strict-origin-when-cross-origin): the whole page address to its own origin, the page's origin
// elsewhere, none from https to http. The engine cancels a request whose referrer says more.
QString ReferrerAllowed(const QString& page, const QUrl& url) {
  QUrl from(page);
  if (page.isEmpty() || !from.isValid() || from.host().isEmpty()) return {};
  if (from.scheme() == QStringLiteral("https") && url.scheme() != QStringLiteral("https")) return {};
  from.setFragment({});
  from.setUserInfo({});
  if (from.scheme() == url.scheme() && from.host() == url.host() && from.port(-1) == url.port(-1))
    return from.toString(QUrl::FullyEncoded);
  return from.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString(QUrl::FullyEncoded) + QLatin1Char('/');
}

}  // namespace

// Rows saved by an earlier run come back before any new row can be added.
DownloadCenter::DownloadCenter(Shell& shell)
    : shell_(shell), ui_(this), cookies_(new ProfileCookieJar(shell.Profile(), this)) {
  auto restored = rules::DownloadRows::Load(shell_.Options().stateFolder + DownloadsFileName);
  rules::TakeBackEngineBytes(restored);
  rows_.AddRestored(std::move(restored));
}

DownloadCenter::~DownloadCenter() {
  diskResumes_.clear();  // their threads end before the rows they report to
  rules::KeepEngineBytesAtQuit(rows_.Rows());
  Save();
  if (window_) delete window_.data();
}

// The window is made on the first call and reused afterwards.
DownloadsWindow& DownloadCenter::Window() {
  if (!window_) window_ = new DownloadsWindow(*this);
  return *window_;
}

void DownloadCenter::Show() {
  DownloadsWindow& w = Window();
  w.show();
  w.raise();
}

void DownloadCenter::ShowOnFirstDownload() {
  // Once: a user who closed the window is not pestered with it at every download.
  if (shownForDownloads_) return;
  shownForDownloads_ = true;
  Show();
}

// Returns the first main window that has a page. It returns null when none has one, which Fetch
// turns into a failed row.
QWebEnginePage* DownloadCenter::AnyPage() const {
  for (MainWindow* w : shell_.Windows())
    if (w->Page()) return w->Page();
  return nullptr;
}

// An unset home or XDG config folder is passed on as an empty string.
std::string DownloadCenter::Folder() const {
  const Environment env = Environment::FromProcess();
  return DownloadFolder(rules::ChosenDownloadFolder(shell_.Settings()), env.home.value_or(""), env.xdgConfigHome.value_or(""));
}

void DownloadCenter::Save() const {
  WriteFileAtomic(shell_.Options().stateFolder + DownloadsFileName, rows_.SaveText());
}

// Pending fetches in asked_ are looked up first, then running own rows with the same address; any
// other address gets no referrer.
QString DownloadCenter::ReferrerFor(const QUrl& url) const {
  for (const Asked& a : asked_)
    if (QUrl(a.address) == url)
      if (const rules::DownloadRow* row = rows_.Find(a.row))
        return ReferrerAllowed(QString::fromStdString(row->referrer), url);
  for (const rules::DownloadRow& row : rows_.Rows())
    if (row.state == rules::DownloadState::Running && row.own && QUrl(QString::fromStdString(row.address)) == url)
      return ReferrerAllowed(QString::fromStdString(row.referrer), url);
  return {};
}

// Returns false only when no target file could be reserved. Even then the row is added as failed,
// with the reason, so the user can see it.
bool DownloadCenter::DownloadListRow(QWebEnginePage* page, const ShownRow& listRow) {
  rules::DownloadRow row;
  row.own = true;
  row.address = DownloadAddress(listRow);
  row.referrer = listRow.PageAddress;
  const std::string name =
      DownloadFileName(DownloadTitle(listRow), listRow.Kind.empty() ? "-" : listRow.Kind, row.address);
  // Paths held by other rows are passed in so the reservation can avoid them.
  const auto reserved = ReserveDownloadTarget(Folder(), name, rows_.HeldPaths());
  row.path = reserved ? *reserved : std::string();
  row.name = row.path.empty() ? name : QFileInfo(QString::fromStdString(row.path)).fileName().toStdString();
  if (!reserved) {
    row.state = rules::DownloadState::Failed;
    row.reason = reserved.error();
    rows_.Add(std::move(row));
    // Id 0 means the list changed as a whole, which RowsChanged reports; the state is still saved.
    StateChanged(0);
    emit RowsChanged();
    ShowOnFirstDownload();
    return false;
  }
  // The engine writes into this part file (see TakeOwn) rather than into the final path.
  row.partPath = row.path + std::string(PartialFileSuffix);
  const std::uint64_t id = rows_.Add(std::move(row));
  emit RowsChanged();
  Fetch(page, id);
  StateChanged(id);
  ShowOnFirstDownload();
  return true;
}

// Restarts the row from zero and asks a page to download its address. The request the engine
// raises for it is later claimed by TakeOwn through the asked_ entry.
void DownloadCenter::Fetch(QWebEnginePage* page, std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  rows_.Restart(id, 0);
  const QUrl url(QString::fromStdString(row->address));
  // The engine would never answer for anything else, and the row would run for ever.
  if (!page || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
    rows_.Fail(id, page ? "адрес не поддерживается" : "нет окна");
    if (row->own) rules::RemovePartialBytes(row->partPath);
    return;
  }
  const QString finalName = QFileInfo(QString::fromStdString(row->path)).fileName();
  // Recorded before the download is asked for, so TakeOwn can match the request whenever it
  // arrives.
  asked_.push_back({page, QString::fromStdString(row->address), finalName, id});
  page->download(url, finalName);
}

// Returns false for a request this center did not ask for, leaving it to the caller. True means
// the request was taken, even when only to cancel it.
bool DownloadCenter::TakeOwn(QWebEngineDownloadRequest* request) {
  // Entries whose page has gone are dropped first, so they cannot match.
  std::erase_if(asked_, [](const Asked& a) { return !a.page; });
  auto it = std::find_if(asked_.begin(), asked_.end(), [request](const Asked& a) {
    // A redirect changes the address; the name the engine was told to suggest still tells.
    return QUrl(a.address) == request->url() ||
           (a.page == request->page() && request->suggestedFileName() == a.finalName);
  });
  if (it == asked_.end()) return false;
  const std::uint64_t id = it->row;
  asked_.erase(it);
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) {
    request->cancel();  // its row was removed meanwhile
    return true;
  }
  // The engine writes into the part file when the row has one.
  const QFileInfo target(QString::fromStdString(row->partPath.empty() ? row->path : row->partPath));
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  request->accept();
  Follow(request, id);
  return true;
}

void DownloadCenter::TrackPageDownload(QWebEngineDownloadRequest* request) {
  // A request that is already cancelled gets no row.
  if (request->state() == QWebEngineDownloadRequest::DownloadCancelled) return;
  rules::DownloadRow row;
  row.name = request->downloadFileName().toStdString();
  row.path = QDir(request->downloadDirectory()).filePath(request->downloadFileName()).toStdString();
  row.address = request->url().toString(QUrl::FullyEncoded).toStdString();
  const std::uint64_t id = rows_.Add(std::move(row));
  emit RowsChanged();
  Follow(request, id);
  StateChanged(id);
  ShowOnFirstDownload();
}

// The request is recorded as the row's live one before any handler runs. Finished ignores requests
// that are no longer live.
void DownloadCenter::Follow(QWebEngineDownloadRequest* request, std::uint64_t id) {
  requests_[id] = request;
  auto progress = [this, request, id] {
    rows_.Progress(id, request->receivedBytes(), request->totalBytes(), NowMs());
    emit RowChanged(id);
  };
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, progress);
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, progress);
  // Pause changes after the end are ignored, so a finished row keeps its final state.
  connect(request, &QWebEngineDownloadRequest::isPausedChanged, this, [this, request, id] {
    rules::DownloadRow* row = rows_.Find(id);
    if (!row || request->isFinished()) return;
    row->state = request->isPaused() ? rules::DownloadState::Paused : rules::DownloadState::Running;
    StateChanged(id);
  });
  connect(request, &QWebEngineDownloadRequest::stateChanged, this,
          [this, request, id] { Finished(request, id); });
  Finished(request, id);  // it may have ended before it was followed
}

void DownloadCenter::Finished(QWebEngineDownloadRequest* request, std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  auto live = requests_.find(id);
  // Once Retry starts over, the old request is gone from requests_, so its late state changes
  // leave the row alone.
  if (!row || live == requests_.end() || live->second != request) return;
  switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
      row->received = request->receivedBytes();
      // An unknown total takes the received count: total -1 with 4096 bytes received gives 4096 of
      // 4096.
      if (row->total < 0) row->total = row->received;
      row->state = rules::DownloadState::Finished;
      if (row->own && !rules::CompleteOwnFile(*row)) row->state = rules::DownloadState::Failed;
      break;
    case QWebEngineDownloadRequest::DownloadCancelled:
      rows_.Cancel(id);
      if (row->own) rules::RemovePartialBytes(row->partPath);
      break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      rows_.Fail(id, request->interruptReasonString().toStdString());
      // Only bytes a retry can resume from are kept.
      if (row->own && row->received <= 0) rules::RemovePartialBytes(row->partPath);
      break;
    default:
      // Still requested or in progress, so there is nothing to record yet.
      return;
  }
  StateChanged(id);
}

// Id 0 stands for a change of the whole list: no row signal is sent, but the state is saved and
// the running count checked.
void DownloadCenter::StateChanged(std::uint64_t id) {
  if (id) emit RowChanged(id);
  Save();
  const int running = rows_.RunningCount();
  // The count signal is sent only when the number actually changes.
  if (running != lastRunning_) {
    lastRunning_ = running;
    emit RunningCountChanged(running);
  }
}

// Only failed rows qualify. A live interrupted request can be resumed by the engine; otherwise the
// part file on disk decides.
bool DownloadCenter::CanResume(std::uint64_t id) const {
  const rules::DownloadRow* row = rows_.Find(id);
  if (!row || row->state != rules::DownloadState::Failed) return false;
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second &&
      it->second->state() == QWebEngineDownloadRequest::DownloadInterrupted)
    return true;
  return rules::ResumableOnDisk(*row);
}

// Only engine requests can pause here; disk resumes and stream saves have no entry in requests_.
void DownloadCenter::Pause(std::uint64_t id) {
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second && !it->second->isFinished()) it->second->pause();
}

void DownloadCenter::Resume(std::uint64_t id) {
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second && it->second->isPaused()) it->second->resume();
}

void DownloadCenter::Cancel(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  // A stream row stops only while running, through the saver's stop callback. StreamSaveEnded then
  // finds the row no longer running and leaves it.
  if (row->stream) {
    // The saver leaves nothing behind once stopped.
    if (auto stop = streamStops_.find(id);
        stop != streamStops_.end() && row->state == rules::DownloadState::Running) {
      stop->second();
      rows_.Cancel(id);
      StateChanged(id);
    }
    return;
  }
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second && !it->second->isFinished()) {
    it->second->cancel();  // its state change finishes the row
    return;
  }
  if (!rows_.CanCancel(id)) return;
  // The disk resume is dropped before its part file is removed below.
  diskResumes_.erase(id);
  if (row->own) rules::RemovePartialBytes(row->partPath);
  rows_.Cancel(id);
  StateChanged(id);
}

// A row already resuming from disk is left alone. Otherwise the routes are tried in order: the
// engine's interrupted request, then the part file, then a fresh fetch.
void DownloadCenter::Retry(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row || !rows_.CanRetry(id) || diskResumes_.contains(id)) return;
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second &&
      it->second->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
    // Continues from the bytes already received.
    rows_.Restart(id, row->received);
    it->second->resume();
    StateChanged(id);
    return;
  }
  if (CanResume(id)) {
    ResumeFromDisk(id);
    return;
  }
  // From the start again, under the same name unless another file took it meanwhile.
  if (!rules::PrepareFreshStart(*row)) {
    StateChanged(id);
    return;
  }
  // Forgetting the old request makes Finished ignore it from now on.
  requests_.erase(id);
  Fetch(AnyPage(), id);
  StateChanged(id);
}

// Called only from Retry, which has already found the row.
void DownloadCenter::ResumeFromDisk(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  // The offset comes from the part file and the known total, and the row restarts from there.
  const std::int64_t have = ResumeOffset(row->partPath, row->total);
  rows_.Restart(id, have);
  HttpOptions http;
  http.resolve = shell_.Options().curlResolve;
  DownloadExtras extras;
  // The profile's cookies are copied at this moment for the transfer made outside the engine.
  extras.cookies = *cookies_->Snapshot();
  extras.referrer = row->referrer;
  extras.restartWithoutRanges = true;  // a server without ranges sends it all again
  const std::int64_t total = row->total;
  auto file = std::make_unique<DownloadFile>(
      row->partPath, row->address, have, total, ui_,
      [this, id, total](std::int64_t reached) {
        rows_.Progress(id, reached, total, NowMs());
        emit RowChanged(id);
      },
      http, extras);
  // Stored before Start so DiskResumeDone can find the entry.
  DownloadFile* raw = file.get();
  diskResumes_[id] = std::move(file);
  StateChanged(id);
  raw->Start(
      [this, id](DownloadFile& f) { DiskResumeDone(id, f.Result() == DownloadComplete, f.FailureReason()); });
}

void DownloadCenter::DiskResumeDone(std::uint64_t id, bool complete, const std::string& reason) {
  // The thread has ended; the object goes once its completion call has returned.
  auto it = diskResumes_.find(id);
  if (it != diskResumes_.end()) {
    // The DownloadFile is still inside its completion call. The queued lambda owns it and destroys
    // it only after that call returns, while the map entry goes now.
    QTimer::singleShot(0, this, [file = std::shared_ptr<DownloadFile>(std::move(it->second))] {});
    diskResumes_.erase(it);
  }
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  if (complete) {
    // A complete resume has the whole file, so received is set to the total.
    row->received = row->total;
    row->state = rules::CompleteOwnFile(*row) ? rules::DownloadState::Finished : rules::DownloadState::Failed;
  } else {
    // An empty reason is replaced with InterruptedReason, so a failed row always shows one.
    rows_.Fail(id, reason.empty() ? std::string(rules::InterruptedReason) : reason);
  }
  StateChanged(id);
}

// Running or paused rows are cancelled first. The file of a finished row stays on disk; only
// partial bytes of unfinished own rows are removed.
void DownloadCenter::Remove(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  if (row->state == rules::DownloadState::Running || row->state == rules::DownloadState::Paused) Cancel(id);
  // A partial file nobody can resume any more is not left behind.
  if (row->own && row->state != rules::DownloadState::Finished) rules::RemovePartialBytes(row->partPath);
  diskResumes_.erase(id);
  requests_.erase(id);
  rows_.Remove(id);
  emit RowsChanged();
  StateChanged(0);
}

// Only finished rows open; for any other row this does nothing.
void DownloadCenter::OpenFile(std::uint64_t id) {
  const rules::DownloadRow* row = rows_.Find(id);
  if (row && row->state == rules::DownloadState::Finished)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(row->path)));
}

// Opens the containing folder whatever the row's state.
void DownloadCenter::ShowInFolder(std::uint64_t id) {
  const rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(row->path)).absolutePath()));
}

// Returns the row id the saver reports progress and its end with. The stop callback is kept until
// the save ends.
std::uint64_t DownloadCenter::TrackStreamSave(const std::string& path, const std::string& address,
                                              const std::string& referrer, std::function<void()> stop) {
  rules::DownloadRow row;
  row.stream = true;
  row.path = path;
  row.partPath = path + std::string(PartialFileSuffix);
  row.name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  row.address = address;
  row.referrer = referrer;
  const std::uint64_t id = rows_.Add(std::move(row));
  streamStops_[id] = std::move(stop);
  emit RowsChanged();
  StateChanged(id);
  ShowOnFirstDownload();
  return id;
}

void DownloadCenter::StreamSaveProgress(std::uint64_t id, std::int64_t segmentsDone,
                                        std::int64_t segmentsTotal, std::int64_t bytes) {
  rules::DownloadRow* row = rows_.Find(id);
  // Calls for a row that was cancelled or has already ended are ignored.
  if (!row || row->state != rules::DownloadState::Running) return;
  row->segmentsDone = segmentsDone;
  row->segmentsTotal = segmentsTotal;
  // A total of -1 means the byte total is unknown; progress is counted in segments instead.
  rows_.Progress(id, bytes, -1, NowMs());
  emit RowChanged(id);
}

void DownloadCenter::StreamSaveEnded(std::uint64_t id, bool saved, const std::string& reason) {
  // The stop callback is dropped first, whatever the row's state.
  streamStops_.erase(id);
  rules::DownloadRow* row = rows_.Find(id);
  if (!row || row->state != rules::DownloadState::Running) return;
  if (saved) {
    row->state = rules::DownloadState::Finished;
    // The size is read from the saved file, or -1 when it cannot be read.
    row->total = row->received = FileSizeOrDefault(row->path, -1);
  } else {
    rows_.Fail(id, reason);
  }
  StateChanged(id);
}

}  // namespace korvane::shell
