/*
 * Connects traffic watching to the shell's windows. A TrafficWatcher is built from the shell's
 * settings, MIME and signature tables and request-check hosts. Each media report it makes goes to
 * every open window through HandOut, and stream addresses go to each window's stream host. When a
 * helper path is given, LiveTrafficCapture feeds the watcher through a StoppableUiThread, which
 * runs its work on this object's thread, and each line saying watching is off is translated and
 * shown in every status bar. For each page, PageRequestWatch puts the engine's own requests
 * through the same request check and reports them only to that page's callback, after the request.
 */
#include "korvane/shell/traffic_watch_host.h"

#include <QMetaObject>
#include <QStatusBar>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "korvane/analysis/service_hosts.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/stream_host.h"
#include "korvane/streams/stream_detection.h"
#include "korvane/transfer/packet_source.h"

namespace korvane::shell {

// The UI-thread seam for the capture thread, with a stop: once stopped, nothing more runs and a
// capture thread waiting in Invoke goes on, so the program can end while the thread still
// delivers packets (a blocking hand-over to a UI thread that waits for the capture thread to
// end would never return).
class StoppableUiThread : public UiThread {
 public:
  // The state is shared so that lambdas already queued still have a live stop flag and mutex after
  // this object is gone.
  explicit StoppableUiThread(QObject* context) : context_(context), state_(std::make_shared<State>()) {}

  // Does not wait: fn is queued on the context's thread and skipped if Stop has run by the time it
  // comes up.
  void Post(std::function<void()> fn) override {
    QMetaObject::invokeMethod(
        context_,
        [state = state_, fn = std::move(fn)] {
          if (!state->Stopped()) fn();
        },
        Qt::QueuedConnection);
  }

  // On the context's own thread fn runs at once, because queuing it and then waiting would block
  // the very thread that has to run it. From any other thread the caller blocks until fn has run
  // or Stop is called.
  void Invoke(std::function<void()> fn) override {
    if (QThread::currentThread() == context_->thread()) {
      if (!state_->Stopped()) fn();
      return;
    }
    // Shared, not on the stack, because the waiting thread may return on a stop before the queued
    // lambda runs, and the lambda still writes the flag later.
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        context_,
        [state = state_, fn = std::move(fn), done] {
          // A stop comes from this thread too, so it cannot fall while fn runs.
          if (!state->Stopped()) fn();
          {
            // The flag is set under the mutex so the waiter cannot test its predicate between the
            // write and the notify and then sleep through the wakeup.
            std::lock_guard lock(state->mutex);
            *done = true;
          }
          state->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state_->mutex);
    // The predicate reads stopped directly because the lock is already held here, and Stopped()
    // would lock the same mutex again.
    state_->changed.wait(lock, [&] { return *done || state_->stopped; });
  }

  // After this call, queued work is skipped and any thread blocked in Invoke returns at once.
  void Stop() {
    {
      std::lock_guard lock(state_->mutex);
      state_->stopped = true;
    }
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    bool Stopped() {
      std::lock_guard lock(mutex);
      return stopped;
    }
  };
  QObject* context_;
  std::shared_ptr<State> state_;
};

std::optional<SniffedReport> EngineRequestReport(std::string_view method, const QUrl& url,
                                                 const RequestCheckHosts& hosts) {
  if (method != "GET") return std::nullopt;
  const std::string scheme = url.scheme().toStdString();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // As the request's Host header names it, which the packet watcher checks.
  std::string host = url.host(QUrl::FullyEncoded).toStdString();
  // QUrl gives an IPv6 host without brackets, so they are put back: ::1 on port 8080 becomes
  // [::1]:8080.
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  if (url.port() != -1) host += ":" + std::to_string(url.port());
  std::string path = url.path(QUrl::FullyEncoded).toStdString();
  // A request line always has a path, so an empty one becomes /.
  if (path.empty()) path = "/";
  if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded).toStdString();
  // A row of 0 means no check matched, and the request is not reported.
  if (RequestCheckRow(host, path, hosts) == 0) return std::nullopt;
  return SniffedReport{scheme + "://" + host + path, {}, {}};
}

// Replaces a leading built-in reason text with the interface's snfoff text, a colon and the
// reason's own text, and keeps the rest of the line, such as the helper's detail in parentheses.
// The reasons are tried in table order and the first prefix that matches wins. A line that starts
// with none of them comes back unchanged.
std::string TranslatedWatcherOffLine(const std::string& line, const rules::InterfaceTexts& texts) {
  static constexpr std::pair<WatcherOffReason, const char*> kReasons[] = {
      {WatcherOffReason::HelperMissing, "snfprg"},
      {WatcherOffReason::NoCapturePermission, "snfprm"},
      {WatcherOffReason::CaptureFailed, "snffl"},
      {WatcherOffReason::HelperEnded, "snfend"}};
  for (const auto& [reason, key] : kReasons) {
    const std::string builtIn = WatcherOffText(reason);
    if (line.starts_with(builtIn)) return texts["snfoff"] + ": " + texts[key] + line.substr(builtIn.size());
  }
  return line;
}

// The hosts are kept in a field so the watcher and each page's checks can share one set. This
// object is the context of ui_, so work posted from the capture thread runs on this object's
// thread. Live capture exists only when a helper path is given. The lambdas capture this, so the
// watcher and the capture must end before this object does.
TrafficWatchHost::TrafficWatchHost(Shell& shell, const std::string& snifferPath)
    : shell_(shell), hosts_(rules::ServiceRequestCheckHosts()), ui_(std::make_unique<StoppableUiThread>(this)) {
  TrafficWatcherSettings settings;
  settings.strategy =
      rules::WatchRequestsOnly(shell_.Settings()) ? TrafficStrategy::RequestOnly : TrafficStrategy::Response;
  settings.mimLines = shell_.MimeTable();
  settings.signatures = shell_.SignatureTable();
  settings.hosts = hosts_;
  settings.streamSink = [this](const std::string& address) {
    for (MainWindow* w : shell_.Windows()) w->Streams().Offer(address);
  };
  watcher_ = std::make_unique<TrafficWatcher>(std::move(settings), *ui_,
                                              [this](const SniffedReport& r) { HandOut(r); });
  if (!snifferPath.empty())
    live_ = std::make_unique<LiveTrafficCapture>(snifferPath, *watcher_, *ui_,
                                                 [this](const std::string& line) { SayOff(line); });
}

// Stopping first releases a capture thread blocked in Invoke, so that resetting live_ can wait for
// the thread without a deadlock. The watcher is dropped only after the capture that feeds it has
// ended.
TrafficWatchHost::~TrafficWatchHost() {
  ui_->Stop();
  live_.reset();  // ends the helper and waits for the capture thread
  watcher_.reset();
}

// Goes to the windows that are open at the moment of the report.
void TrafficWatchHost::HandOut(const SniffedReport& report) {
  for (MainWindow* w : shell_.Windows()) w->OfferSniffed(report);
}

// The interface texts are read again on each call, so the current settings apply. The translated
// line is kept for OffLine, written to stderr and shown on the status bar of each window open now.
// Windows opened later do not get it.
void TrafficWatchHost::SayOff(const std::string& line) {
  const rules::InterfaceTexts texts = rules::ReadInterfaceTexts(rules::ReaderOf(shell_.Settings()), {});
  offLine_ = TranslatedWatcherOffLine(line, texts);
  std::fprintf(stderr, "korvane: %s\n", offLine_.c_str());
  for (MainWindow* w : shell_.Windows()) w->statusBar()->showMessage(QString::fromStdString(offLine_));
}

// The page is the QObject parent, so this watch is deleted with its page. The constructor installs
// the watch as the page's own interceptor.
PageRequestWatch::PageRequestWatch(RequestCheckHosts hosts, std::function<void(const SniffedReport&)> report,
                                   QWebEnginePage* page)
    : QWebEngineUrlRequestInterceptor(page), hosts_(std::move(hosts)), report_(std::move(report)) {
  page->setUrlRequestInterceptor(this);
}

// The Referer header is set here, before the request goes out. Stream addresses and reports are
// queued to this object, so their callbacks run only after this method has returned.
void PageRequestWatch::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (referrerFor)
    if (const QString referrer = referrerFor(info.requestUrl()); !referrer.isEmpty())
      info.setHttpHeader("Referer", referrer.toUtf8());
  const QUrl& url = info.requestUrl();
  // Only a GET over http or https whose address has a stream kind is offered to onStream.
  if (onStream && info.requestMethod() == "GET" && (url.scheme() == "http" || url.scheme() == "https") &&
      !streams::StreamKindOfAddress(url.toString(QUrl::FullyEncoded).toStdString()).empty()) {
    QMetaObject::invokeMethod(
        this, [this, address = url.toString(QUrl::FullyEncoded).toStdString()] { onStream(address); },
        Qt::QueuedConnection);
  }
  auto report = EngineRequestReport(info.requestMethod().toStdString(), info.requestUrl(), hosts_);
  if (!report) return;
  // The engine is mid-request here: the window hears of it afterwards.
  QMetaObject::invokeMethod(
      this,
      [this, r = std::move(*report)] {
        // report_ is tested when the queued call runs, not when the request was seen.
        if (report_) report_(r);
      },
      Qt::QueuedConnection);
}

}  // namespace korvane::shell
