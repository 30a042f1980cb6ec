#include "korvane/shell/stream_host.h"

#include <unistd.h>

#include <QDateTime>
#include <QMetaObject>
#include <QNetworkCookie>
#include <QPointer>
#include <QStatusBar>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <ctime>

#include "common/text.h"
#include "korvane/analysis/extractors/media_title.h"
#include "korvane/analysis/left_page_entries.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/links/link_store.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/shell.h"
#include "korvane/streams/stream_save.h"
#include "korvane/transfer/download_naming.h"
#include "korvane/transfer/request_check.h"

namespace korvane::shell {

namespace {

streams::BrowserCookie FromQt(const QNetworkCookie& c) {
  streams::BrowserCookie out;
  out.name = c.name().toStdString();
  out.value = c.value().toStdString();
  out.domain = c.domain().toStdString();
  out.path = c.path().toStdString();
  out.secure = c.isSecure();
  // Qt writes a Domain attribute's cookie with a leading dot; without one the cookie is its host's.
  out.hostOnly = !c.domain().startsWith(QLatin1Char('.'));
  if (!c.isSessionCookie()) out.expiresAt = c.expirationDate().toSecsSinceEpoch();
  return out;
}

bool SameCookie(const streams::BrowserCookie& a, const streams::BrowserCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

ProfileCookieJar::ProfileCookieJar(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), snapshot_(std::make_shared<std::vector<streams::BrowserCookie>>()) {
  QWebEngineCookieStore* store = profile->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &ProfileCookieJar::Added);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &ProfileCookieJar::Removed);
  store->loadAllCookies();
}

void ProfileCookieJar::Added(const QNetworkCookie& cookie) {
  const streams::BrowserCookie c = FromQt(cookie);
  std::erase_if(cookies_, [&c](const streams::BrowserCookie& old) { return SameCookie(old, c); });
  cookies_.push_back(c);
  snapshot_ = std::make_shared<const std::vector<streams::BrowserCookie>>(cookies_);
}

void ProfileCookieJar::Removed(const QNetworkCookie& cookie) {
  const streams::BrowserCookie c = FromQt(cookie);
  std::erase_if(cookies_, [&c](const streams::BrowserCookie& old) { return SameCookie(old, c); });
  snapshot_ = std::make_shared<const std::vector<streams::BrowserCookie>>(cookies_);
}

void StreamProbeTarget::ApplyProbeResult(std::size_t position, const std::string& finalAddress,
                                         const std::string& size, const std::string& kind) {
  inner_.ApplyProbeResult(position, finalAddress, size, kind);
  if ((kind == "m3u8" || kind == "mpd") && stream_) stream_(finalAddress);
}

StreamHost::StreamHost(MainWindow& window, Shell& shell)
    : window_(window), shell_(shell), cookies_(new ProfileCookieJar(shell.Profile(), this)) {}

StreamHost::~StreamHost() {
  for (auto& [id, stop] : stops_) *stop = true;
  for (auto& [id, worker] : workers_) worker.join();
}

streams::FetchContext StreamHost::Context(const std::string& pageAddress) const {
  streams::FetchContext context;
  context.userAgent = shell_.Profile()->httpUserAgent().toStdString();
  context.referrer = pageAddress;
  context.cookies = [jar = cookies_->Snapshot()](const std::string& address) {
    return streams::CookieHeaderFor(address, *jar, static_cast<std::int64_t>(std::time(nullptr)));
  };
  return context;
}

void StreamHost::Run(std::function<void()> work) {
  const int id = nextWorker_++;
  workers_.emplace(id, std::thread([this, id, work = std::move(work)] {
                     work();
                     QMetaObject::invokeMethod(
                         this, [this, id] { Reap(id); }, Qt::QueuedConnection);
                   }));
}

void StreamHost::Reap(int worker) {
  auto it = workers_.find(worker);
  if (it == workers_.end()) return;
  it->second.join();
  workers_.erase(it);
}

void StreamHost::Offer(const std::string& address) {
  const std::string page = window_.CurrentPageAddress();
  if (!streams_.Offer(address, page)) return;
  Run([this, address, page, context = Context(page)] {
    std::string error;
    auto variants = streams::LoadStream(address, context, error);
    QMetaObject::invokeMethod(
        this,
        [this, address, page, error, variants = std::move(variants)]() mutable {
          if (!variants) {
            emit StreamRead(QString::fromStdString(address), 0, QString::fromStdString(error));
            return;
          }
          Listed(address, page, std::move(*variants));
        },
        Qt::QueuedConnection);
  });
}

void StreamHost::Listed(const std::string& address, const std::string& page,
                        std::vector<streams::Variant> variants) {
  // The entries go in through the analysis queue, in turn with the page's own.
  window_.Host().Run(
      [self = QPointer<StreamHost>(this), address, page, variants = std::move(variants)](PageAnalysis& a) {
        if (!self) return;
        // The user has moved on: the stream was the old page's.
        if (page != a.CurrentPageAddress) {
          emit self->StreamRead(QString::fromStdString(address), 0, QStringLiteral("the page changed"));
          return;
        }
        LinkStore& store = a.Links().PageLinks;
        DropEntriesOfLeftPage(a.Services(), store, a.CurrentPageAddress);
        std::vector<std::string> listed;
        for (std::size_t i = 0; i < store.RecordCount(); ++i)
          listed.push_back(store.Field(i, LinkField::Address));
        const streams::StreamListing listing = self->streams_.Parsed(address, variants, listed);
        for (std::size_t i = store.RecordCount(); i-- > 0;)
          if (std::find(listing.remove.begin(), listing.remove.end(), store.Field(i, LinkField::Address)) !=
              listing.remove.end())
            store.RemoveRecord(i);
        // Titles in listing order, so the best variant has the plain one; each entry goes to the
        // top, so the best is added last.
        std::vector<std::string> titles;
        LinkStore named = store;
        for (const streams::VariantEntry& entry : listing.add) {
          titles.push_back(UniqueTitle(MediaTitle(a, entry.address), named));
          MediaLink placeholder;
          placeholder.Title = titles.back();
          named.Append(placeholder);
        }
        for (std::size_t i = listing.add.size(); i-- > 0;) {
          const streams::VariantEntry* it = &listing.add[i];
          a.Add(titles[i], it->info, it->address, {}, it->size, "-", it->kind, false);
          // A probe would measure the playlist, not the media.
          a.Seed(it->address, it->size.empty() ? std::string(UnknownSize) : it->size, it->kind);
        }
        a.Links().MarkChanged();
        a.RefreshList();
        emit self->StreamRead(QString::fromStdString(address), static_cast<int>(listing.add.size()), {});
      });
}

bool StreamHost::Save(const std::string& address) {
  const streams::Variant* found = streams_.VariantOf(address);
  if (!found) return false;
  const streams::Variant variant = *found;
  if (variant.main.live) {
    window_.statusBar()->showMessage(QStringLiteral("live"));
    return true;
  }
  const auto& rows = window_.Host().Links().ShownLinks;
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&](const ShownRow& r) { return r.Address == address; });
  const std::string title = row != rows.end() ? DownloadTitle(*row) : std::string("Untitled");
  const std::string page = row != rows.end() ? row->PageAddress : window_.CurrentPageAddress();
  DownloadCenter& downloads = shell_.Downloads();
  std::set<std::string> held;
  for (const rules::DownloadRow& r : downloads.Rows().Rows())
    if (r.state == rules::DownloadState::Running || r.state == rules::DownloadState::Paused) held.insert(r.path);
  const std::string folder =
      DownloadFolder(shell_.Settings(), Environment("HOME"), Environment("XDG_CONFIG_HOME"));
  std::string failure;
  const std::string path = ReserveDownloadTarget(
      folder, DownloadFileName(title, streams::SavedExtension(variant), address), held, &failure);
  if (path.empty()) {
    window_.statusBar()->showMessage(QString::fromStdString(failure));
    return true;
  }
  // The reservation held the name; the saver writes its own partial file there.
  ::unlink((path + std::string(PartialFileSuffix)).c_str());
  const int id = nextSave_++;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  stops_[id] = stop;
  const std::uint64_t downloadRow = downloads.TrackStreamSave(path, address, page, [stop] { *stop = true; });
  emit SaveStarted(id, QString::fromStdString(path), QString::fromStdString(title));
  Run([this, id, downloadRow, path, variant, stop, context = Context(page)] {
    auto progress = [this, id, downloadRow](const streams::SaveProgress& p) {
      QMetaObject::invokeMethod(
          this,
          [this, id, downloadRow, p] {
            const auto done = static_cast<qint64>(p.segmentsDone),
                       total = static_cast<qint64>(p.segmentsTotal);
            shell_.Downloads().StreamSaveProgress(downloadRow, done, total, p.bytes);
            emit SaveProgressed(id, done, total, p.bytes);
          },
          Qt::QueuedConnection);
    };
    const streams::SaveResult result = streams::SaveVariant(variant, path, context, progress, stop.get());
    QMetaObject::invokeMethod(
        this,
        [this, id, downloadRow, path, result] {
          stops_.erase(id);
          const std::string message = result.saved              ? std::string()
                                      : result.protectedContent ? std::string(streams::ProtectedStreamMessage)
                                                                : result.error;
          shell_.Downloads().StreamSaveEnded(downloadRow, result.saved, message);
          emit SaveEnded(id, result.saved, QString::fromStdString(path), QString::fromStdString(message));
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace korvane::shell
