#pragma once
// The process's traffic watcher, its live capture through the helper, and the hand-out of every
// report to every open main window. Each page's own requests are checked in the window (see
// WatchPageRequests), since only that window may hear of them.
#include <QObject>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "korvane/rules/interface_texts.h"
#include "korvane/rules/request_check_hosts.h"
#include "korvane/transfer/request_check.h"
#include "korvane/transfer/traffic_watcher.h"

class QUrl;
class QWebEnginePage;

namespace korvane {
class LiveTrafficCapture;
}

namespace korvane::shell {

class Shell;
class StoppableUiThread;


// The report for one request of the engine: GET over http or https whose host (with its port
// when the address names one) and path with query a row of the request check accepts; the
// address keeps the request's scheme.
std::optional<SniffedReport> EngineRequestReport(std::string_view method, const QUrl& url,
                                                 const RequestCheckHosts& hosts);

// The off line of the live capture in the interface's language: the built-in text of a reason
// is replaced by the FINI.ini one; the helper's own detail stays as it came.
std::string TranslatedWatcherOffLine(const std::string& line, const rules::InterfaceTexts& texts);

class TrafficWatchHost : public QObject {
  Q_OBJECT
 public:
  // snifferPath empty: no live capture (tests, headless runs); the watcher still takes packets.
  TrafficWatchHost(Shell& shell, const std::string& snifferPath);
  ~TrafficWatchHost() override;

  const RequestCheckHosts& Hosts() const { return hosts_; }
  TrafficWatcher& Watcher() { return *watcher_; }
  // Gives the report to the queue of every open main window.
  void HandOut(const SniffedReport& report);
  // The line said when live watching went off; empty while it runs or never started.
  const std::string& OffLine() const { return offLine_; }

 private:
  void SayOff(const std::string& line);

  Shell& shell_;
  RequestCheckHosts hosts_;
  std::unique_ptr<StoppableUiThread> ui_;
  std::unique_ptr<TrafficWatcher> watcher_;
  std::unique_ptr<LiveTrafficCapture> live_;
  std::string offLine_;
};

// Reports the page's own GET requests that the request check accepts, queued to the UI thread.
// Set on a main window's page only: the pane, the pop-up catcher and the hidden pages are not
// the window's page.
class PageRequestWatch : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  PageRequestWatch(RequestCheckHosts hosts, std::function<void(const SniffedReport&)> report,
                   QWebEnginePage* page);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  // A GET of an HLS or DASH manifest (by its path), heard on the UI thread. Set before the page
  // loads: the engine's thread reads it.
  std::function<void(const std::string& address)> onStream;

  // The Referer a request for the address carries (Korvane's own downloads); empty: none set.
  std::function<QString(const QUrl&)> referrerFor;

 private:
  RequestCheckHosts hosts_;
  std::function<void(const SniffedReport&)> report_;
};

}  // namespace korvane::shell
