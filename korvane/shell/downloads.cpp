#include "korvane/shell/downloads.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>

#include "common/files.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/shell/downloads_window.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"
#include "korvane/transfer/download_file.h"
#include "korvane/transfer/download_naming.h"

namespace korvane::shell {
namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::int64_t FileBytes(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

bool CookieMatches(const QNetworkCookie& cookie, const QString& host, const QString& path, bool https) {
  if (cookie.isSecure() && !https) return false;
  if (!cookie.path().isEmpty() && !path.startsWith(cookie.path())) return false;
  QString domain = cookie.domain();
  if (domain.isEmpty()) return false;
  if (domain.startsWith(QLatin1Char('.'))) {
    domain.remove(0, 1);
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
  }
  return host == domain;
}

// The engine writes a download's bytes beside its target under this name and gives them the
// target's name only at the end; it deletes them when the profile goes with the download running.
std::string EnginePath(const std::string& partPath) { return partPath + ".download"; }

// Removes the partial bytes of a download nobody can resume any more.
void RemovePartial(const std::string& partPath) {
  if (partPath.empty()) return;
  ::unlink(EnginePath(partPath).c_str());
  ::unlink(partPath.c_str());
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

DownloadCenter::DownloadCenter(Shell& shell) : shell_(shell), ui_(this) {
  auto restored = rules::DownloadRows::Load(shell_.Options().stateFolder + DownloadsFileName);
  for (rules::DownloadRow& row : restored) {
    if (!row.own || row.partPath.empty()) continue;
    // The bytes an interrupted engine download left become the partial file a resume continues.
    const std::string engine = EnginePath(row.partPath);
    if (FileBytes(engine) < 0) continue;
    if (FileBytes(engine) > FileBytes(row.partPath) && ::rename(engine.c_str(), row.partPath.c_str()) == 0)
      row.received = FileBytes(row.partPath);
    else
      ::unlink(engine.c_str());
  }
  rows_.AddRestored(std::move(restored));
  // A resume after a restart goes outside the engine and needs the page's cookies for it.
  QWebEngineCookieStore* store = shell_.Profile()->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) {
    std::erase_if(cookies_, [&c](const QNetworkCookie& o) { return o.hasSameIdentifier(c); });
    cookies_.push_back(c);
  });
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
    std::erase_if(cookies_, [&c](const QNetworkCookie& o) { return o.hasSameIdentifier(c); });
  });
  store->loadAllCookies();
}

DownloadCenter::~DownloadCenter() {
  diskResumes_.clear();  // their threads end before the rows they report to
  // The bytes of running downloads stay as their partial files, for a resume at the next start.
  for (const rules::DownloadRow& row : rows_.Rows())
    if (row.own && !row.partPath.empty() &&
        (row.state == rules::DownloadState::Running || row.state == rules::DownloadState::Paused)) {
      const std::string held = row.partPath + ".held";
      ::unlink(held.c_str());
      if (::link(EnginePath(row.partPath).c_str(), held.c_str()) == 0 &&
          ::rename(held.c_str(), row.partPath.c_str()) != 0)
        ::unlink(held.c_str());
    }
  Save();
  if (window_) delete window_.data();
}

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

QWebEnginePage* DownloadCenter::AnyPage() const {
  for (MainWindow* w : shell_.Windows())
    if (w->Page()) return w->Page();
  return nullptr;
}

void DownloadCenter::Save() const {
  WriteFileAtomic(shell_.Options().stateFolder + DownloadsFileName, rows_.SaveText());
}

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

bool DownloadCenter::DownloadListRow(QWebEnginePage* page, const ShownRow& listRow) {
  rules::DownloadRow row;
  row.own = true;
  row.address = DownloadAddress(listRow);
  row.referrer = listRow.PageAddress;
  const std::string folder =
      DownloadFolder(rules::ChosenDownloadFolder(shell_.Settings()), EnvironmentValue("HOME"), EnvironmentValue("XDG_CONFIG_HOME"));
  const std::string name =
      DownloadFileName(DownloadTitle(listRow), listRow.Kind.empty() ? "-" : listRow.Kind, row.address);
  std::set<std::string> held;
  for (const rules::DownloadRow& r : rows_.Rows())
    if (r.state == rules::DownloadState::Running || r.state == rules::DownloadState::Paused) held.insert(r.path);
  std::string failure;
  row.path = ReserveDownloadTarget(folder, name, held, &failure);
  row.name = row.path.empty() ? name : QFileInfo(QString::fromStdString(row.path)).fileName().toStdString();
  if (row.path.empty()) {
    row.state = rules::DownloadState::Failed;
    row.reason = failure;
    rows_.Add(std::move(row));
    StateChanged(0);
    emit RowsChanged();
    ShowOnFirstDownload();
    return false;
  }
  row.partPath = row.path + std::string(PartialFileSuffix);
  const std::uint64_t id = rows_.Add(std::move(row));
  emit RowsChanged();
  Fetch(page, id);
  StateChanged(id);
  ShowOnFirstDownload();
  return true;
}

void DownloadCenter::Fetch(QWebEnginePage* page, std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  row->state = rules::DownloadState::Running;
  row->reason.clear();
  row->received = 0;
  row->sampleMs = -1;
  row->bytesPerSecond = 0;
  const QUrl url(QString::fromStdString(row->address));
  // The engine would never answer for anything else, and the row would run for ever.
  if (!page || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
    row->state = rules::DownloadState::Failed;
    row->reason = page ? "адрес не поддерживается" : "нет окна";
    if (row->own) RemovePartial(row->partPath);
    return;
  }
  const QString finalName = QFileInfo(QString::fromStdString(row->path)).fileName();
  asked_.push_back({page, QString::fromStdString(row->address), finalName, id});
  page->download(url, finalName);
}

bool DownloadCenter::TakeOwn(QWebEngineDownloadRequest* request) {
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
  const QFileInfo target(QString::fromStdString(row->partPath.empty() ? row->path : row->partPath));
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  request->accept();
  Follow(request, id);
  return true;
}

void DownloadCenter::TrackPageDownload(QWebEngineDownloadRequest* request) {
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

void DownloadCenter::Follow(QWebEngineDownloadRequest* request, std::uint64_t id) {
  requests_[id] = request;
  auto progress = [this, request, id] {
    rows_.Progress(id, request->receivedBytes(), request->totalBytes(), NowMs());
    emit RowChanged(id);
  };
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, progress);
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, progress);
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
  if (!row || live == requests_.end() || live->second != request) return;
  switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
      row->received = request->receivedBytes();
      if (row->total < 0) row->total = row->received;
      row->state = rules::DownloadState::Finished;
      if (row->own && !CompleteOwnFile(*row)) row->state = rules::DownloadState::Failed;
      break;
    case QWebEngineDownloadRequest::DownloadCancelled:
      row->state = rules::DownloadState::Cancelled;
      if (row->own) RemovePartial(row->partPath);
      break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
      row->state = rules::DownloadState::Failed;
      row->reason = request->interruptReasonString().toStdString();
      // Only bytes a retry can resume from are kept.
      if (row->own && row->received <= 0) RemovePartial(row->partPath);
      break;
    default:
      return;
  }
  StateChanged(id);
}

bool DownloadCenter::CompleteOwnFile(rules::DownloadRow& row) {
  if (row.partPath.empty()) return true;
  if (MoveWithoutReplacing(row.partPath, row.path)) return true;
  if (errno != EEXIST) {
    row.reason = FileErrorReason(errno);
    return false;
  }
  // Another file took the name while this one ran: the next free one.
  const auto folder = std::filesystem::path(row.path).parent_path().string();
  std::string failure;
  const std::string other = ReserveDownloadTarget(folder, row.name, {}, &failure);
  if (other.empty()) {
    row.reason = failure;
    return false;
  }
  const std::string otherPart = other + std::string(PartialFileSuffix);
  if (!MoveWithoutReplacing(row.partPath, other)) {
    row.reason = FileErrorReason(errno);
    ::unlink(otherPart.c_str());
    return false;
  }
  ::unlink(otherPart.c_str());
  row.path = other;
  row.name = std::filesystem::path(other).filename().string();
  return true;
}

void DownloadCenter::StateChanged(std::uint64_t id) {
  if (id) emit RowChanged(id);
  Save();
  const int running = rows_.RunningCount();
  if (running != lastRunning_) {
    lastRunning_ = running;
    emit RunningCountChanged(running);
  }
}

bool DownloadCenter::CanResume(std::uint64_t id) const {
  const rules::DownloadRow* row = rows_.Find(id);
  if (!row || row->state != rules::DownloadState::Failed) return false;
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second &&
      it->second->state() == QWebEngineDownloadRequest::DownloadInterrupted)
    return true;
  const std::int64_t have = row->own ? FileBytes(row->partPath) : -1;
  return row->total > 0 && have > 0 && have < row->total;
}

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
  if (row->stream) {
    // The saver leaves nothing behind once stopped.
    if (auto stop = streamStops_.find(id);
        stop != streamStops_.end() && row->state == rules::DownloadState::Running) {
      stop->second();
      row->state = rules::DownloadState::Cancelled;
      StateChanged(id);
    }
    return;
  }
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second && !it->second->isFinished()) {
    it->second->cancel();  // its state change finishes the row
    return;
  }
  if (row->state == rules::DownloadState::Finished || row->state == rules::DownloadState::Cancelled) return;
  diskResumes_.erase(id);
  if (row->own) RemovePartial(row->partPath);
  row->state = rules::DownloadState::Cancelled;
  StateChanged(id);
}

void DownloadCenter::Retry(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row || row->state != rules::DownloadState::Failed || diskResumes_.contains(id) || row->stream) return;
  auto it = requests_.find(id);
  if (it != requests_.end() && it->second &&
      it->second->state() == QWebEngineDownloadRequest::DownloadInterrupted) {
    row->state = rules::DownloadState::Running;
    row->reason.clear();
    it->second->resume();
    StateChanged(id);
    return;
  }
  if (CanResume(id)) {
    ResumeFromDisk(id);
    return;
  }
  // From the start again, under the same name unless another file took it meanwhile.
  if (row->own) {
    std::error_code ec;
    if (std::filesystem::exists(row->path, ec)) {
      const auto folder = std::filesystem::path(row->path).parent_path().string();
      RemovePartial(row->partPath);
      std::string failure;
      const std::string other = ReserveDownloadTarget(folder, row->name, {}, &failure);
      if (other.empty()) {
        row->reason = failure;
        StateChanged(id);
        return;
      }
      row->path = other;
      row->partPath = other + std::string(PartialFileSuffix);
      row->name = std::filesystem::path(other).filename().string();
    } else if (const int fd = ::open(row->partPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
               fd >= 0) {
      ::close(fd);  // the name is held again while it runs
    }
  }
  requests_.erase(id);
  Fetch(AnyPage(), id);
  StateChanged(id);
}

void DownloadCenter::ResumeFromDisk(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  const std::int64_t have = ResumeOffset(row->partPath, row->total);
  row->state = rules::DownloadState::Running;
  row->reason.clear();
  row->received = have;
  row->sampleMs = -1;
  HttpOptions http;
  http.resolve = shell_.Options().curlResolve;
  const QUrl url(QString::fromStdString(row->address));
  std::string cookies;
  for (const QNetworkCookie& c : cookies_)
    if (CookieMatches(c, url.host(), url.path().isEmpty() ? QStringLiteral("/") : url.path(),
                      url.scheme() == QStringLiteral("https"))) {
      if (!cookies.empty()) cookies += "; ";
      cookies += c.name().toStdString() + "=" + c.value().toStdString();
    }
  DownloadExtras extras;
  extras.cookie = cookies;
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
    QTimer::singleShot(0, this, [file = std::shared_ptr<DownloadFile>(std::move(it->second))] {});
    diskResumes_.erase(it);
  }
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  if (complete) {
    row->received = row->total;
    row->state = CompleteOwnFile(*row) ? rules::DownloadState::Finished : rules::DownloadState::Failed;
  } else {
    row->state = rules::DownloadState::Failed;
    row->reason = reason.empty() ? std::string(rules::InterruptedReason) : reason;
  }
  StateChanged(id);
}

void DownloadCenter::Remove(std::uint64_t id) {
  rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  if (row->state == rules::DownloadState::Running || row->state == rules::DownloadState::Paused) Cancel(id);
  // A partial file nobody can resume any more is not left behind.
  if (row->own && row->state != rules::DownloadState::Finished) RemovePartial(row->partPath);
  diskResumes_.erase(id);
  requests_.erase(id);
  rows_.Remove(id);
  emit RowsChanged();
  StateChanged(0);
}

void DownloadCenter::OpenFile(std::uint64_t id) {
  const rules::DownloadRow* row = rows_.Find(id);
  if (row && row->state == rules::DownloadState::Finished)
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(row->path)));
}

void DownloadCenter::ShowInFolder(std::uint64_t id) {
  const rules::DownloadRow* row = rows_.Find(id);
  if (!row) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(row->path)).absolutePath()));
}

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
  if (!row || row->state != rules::DownloadState::Running) return;
  row->segmentsDone = segmentsDone;
  row->segmentsTotal = segmentsTotal;
  rows_.Progress(id, bytes, -1, NowMs());
  emit RowChanged(id);
}

void DownloadCenter::StreamSaveEnded(std::uint64_t id, bool saved, const std::string& reason) {
  streamStops_.erase(id);
  rules::DownloadRow* row = rows_.Find(id);
  if (!row || row->state != rules::DownloadState::Running) return;
  if (saved) {
    row->state = rules::DownloadState::Finished;
    row->total = row->received = FileBytes(row->path);
  } else {
    row->state = rules::DownloadState::Failed;
    row->reason = reason;
  }
  StateChanged(id);
}

}  // namespace korvane::shell
