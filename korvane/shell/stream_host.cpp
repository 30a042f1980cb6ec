/*
 * Runs a main window's stream work on background threads and brings each result back to the UI
 * thread through queued calls. Offer reads a manifest with the page's user agent, referrer and
 * cookies, and Listed then puts its variants into the window's link list through the analysis
 * queue. Save writes a chosen variant to a reserved download file and reports progress to the
 * downloads window and through signals. Each thread is kept in workers_ under an id and is joined
 * by Reap once it has queued its last call, or else by the destructor.
 */
#include "korvane/shell/stream_host.h"

#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>

#include "common/text.h"
#include "korvane/analysis/extractors/media_title.h"
#include "korvane/analysis/left_page_entries.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/links/link_store.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/shell.h"
#include "korvane/streams/stream_save.h"
#include "korvane/transfer/download_naming.h"
#include "korvane/transfer/request_check.h"

namespace korvane::shell {

void StreamProbeTarget::ApplyProbeResult(std::size_t position, const std::string& finalAddress,
                                         const std::string& size, const std::string& kind) {
  inner_.ApplyProbeResult(position, finalAddress, size, kind);
  // Every result reaches the wrapped target first; only a manifest kind (m3u8 or mpd) is also
  // passed on as a stream.
  if ((kind == "m3u8" || kind == "mpd") && stream_) stream_(finalAddress);
}

StreamHost::StreamHost(MainWindow& window, Shell& shell)
    : window_(window), shell_(shell), cookies_(new ProfileCookieJar(shell.Profile(), this)) {}

StreamHost::~StreamHost() {
  // The stop flags are set before joining so that running saves can end early; the threads capture
  // this, so they must be joined here.
  for (auto& [id, stop] : stops_) *stop = true;
  for (auto& [id, worker] : workers_) worker.join();
}

// Built on the UI thread and captured by value into the worker, so the worker has its own copy of
// these values.
streams::FetchContext StreamHost::Context(const std::string& pageAddress) const {
  streams::FetchContext context;
  context.userAgent = shell_.Profile()->httpUserAgent().toStdString();
  context.referrer = pageAddress;
  context.cookies = cookies_->Snapshot();
  return context;
}

void StreamHost::Run(std::function<void()> work) {
  // Ids only grow, so a queued Reap for a finished worker never finds a newer thread under the
  // same id.
  const int id = nextWorker_++;
  workers_.emplace(id, std::thread([this, id, work = std::move(work)] {
                     work();
                     // Queued back to the UI thread, because a thread cannot join itself; Reap
                     // runs after work has returned.
                     QMetaObject::invokeMethod(
                         this, [this, id] { Reap(id); }, Qt::QueuedConnection);
                   }));
}

void StreamHost::Reap(int worker) {
  auto it = workers_.find(worker);
  if (it == workers_.end()) return;
  // This worker queued the call as its last step, so join returns once it has finished.
  it->second.join();
  workers_.erase(it);
}

void StreamHost::Offer(const std::string& address) {
  const std::string page = window_.CurrentPageAddress();
  // When the window's streams decline the address, nothing is read.
  if (!streams_.Offer(address, page)) return;
  // The page address is taken now, so the listing can later be checked against the page shown at
  // that time.
  Run([this, address, page, context = Context(page)] {
    auto variants = streams::LoadStream(address, context);
    QMetaObject::invokeMethod(
        this,
        [this, address, page, variants = std::move(variants)]() mutable {
          if (!variants) {
            // A failed read is reported with a count of 0 and the error text.
            emit StreamRead(QString::fromStdString(address), 0, QString::fromStdString(variants.error()));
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
        // The host may have been destroyed by the time the analysis queue runs this.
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
        // Parsed is given the addresses already listed and returns which entries to remove and
        // which to add.
        const streams::StreamListing listing = self->streams_.Parsed(address, variants, listed);
        // Walks backwards so that removing a record does not shift the records still to be
        // checked.
        for (std::size_t i = store.RecordCount(); i-- > 0;)
          if (std::find(listing.remove.begin(), listing.remove.end(), store.Field(i, LinkField::Address)) !=
              listing.remove.end())
            store.RemoveRecord(i);
        // Titles in listing order, so the best variant has the plain one; each entry goes to the
        // top, so the best is added last.
        std::vector<std::string> titles;
        // A copy: each placeholder makes the next title unique against it as well, without
        // touching the real store before Add.
        LinkStore named = store;
        for (const streams::VariantEntry& entry : listing.add) {
          titles.push_back(UniqueTitle(MediaTitle(a, entry.address), named));
          MediaLink placeholder;
          placeholder.Title = titles.back();
          named.Append(placeholder);
        }
        // Reverse order: each Add puts its entry at the top, so listing.add[0] is added last and
        // ends up first.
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
  // A live stream is not saved, yet the click still counts as handled.
  if (variant.main.live) {
    window_.statusBar()->showMessage(QStringLiteral("live"));
    return true;
  }
  const auto& rows = window_.Host().Links().ShownLinks;
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&](const ShownRow& r) { return r.Address == address; });
  // Without a shown row for the address, the title is "Untitled" and the page is the current one.
  const std::string title = row != rows.end() ? DownloadTitle(*row) : std::string("Untitled");
  const std::string page = row != rows.end() ? row->PageAddress : window_.CurrentPageAddress();
  DownloadCenter& downloads = shell_.Downloads();
  const auto reserved =
      ReserveDownloadTarget(downloads.Folder(), DownloadFileName(title, streams::SavedExtension(variant), address),
                            downloads.Rows().HeldPaths());
  // Still true: the click was on a variant, and only its save could not start.
  if (!reserved) {
    window_.statusBar()->showMessage(QString::fromStdString(reserved.error()));
    return true;
  }
  const std::string path = *reserved;
  // The reservation held the name; the saver writes its own partial file there.
  ::unlink((path + std::string(PartialFileSuffix)).c_str());
  const int id = nextSave_++;
  // Shared by stops_, the download row's cancel and the worker, so it lives as long as any of them
  // holds it.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  stops_[id] = stop;
  const std::uint64_t downloadRow = downloads.TrackStreamSave(path, address, page, [stop] { *stop = true; });
  emit SaveStarted(id, QString::fromStdString(path), QString::fromStdString(title));
  Run([this, id, downloadRow, path, variant, stop, context = Context(page)] {
    // Runs on the worker; each report is copied into a queued call, so the downloads window and
    // the signals change only on the UI thread.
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
    const auto saved = streams::SaveVariant(variant, path, context, progress, stop.get());
    QMetaObject::invokeMethod(
        this,
        [this, id, downloadRow, path, ok = saved.has_value(), message = saved ? std::string() : saved.error()] {
          // Queued before Run queues Reap, so the save's stop flag is dropped and the end is
          // reported before its thread is joined.
          stops_.erase(id);
          shell_.Downloads().StreamSaveEnded(downloadRow, ok, message);
          emit SaveEnded(id, ok, QString::fromStdString(path), QString::fromStdString(message));
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace korvane::shell
