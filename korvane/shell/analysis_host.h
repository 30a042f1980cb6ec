#pragma once
// The page analysis on a real page browser. The core's handlers are synchronous over the page's
// texts, while the engine answers scripts asynchronously: every core call is queued, the page
// texts are gathered into one snapshot just before it runs, and calls run one at a time in the
// order they came.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/page_seams.h"
#include "korvane/analysis/page_session.h"
#include "korvane/links/link_list.h"
#include "korvane/links/probe_cache.h"
#include "korvane/transfer/sniffed_report_queue.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace korvane::shell {

class PageBrowser;
class SourceFetcher;

// The page texts of one moment.
class PageSnapshot : public PageTexts {
 public:
  explicit PageSnapshot(QWebEnginePage* page) : page_(page) {}
  std::string BodyMarkup() override { return body; }
  std::string DocumentSource() override { return source; }
  std::string DocumentSourceLines() override;
  std::string FramesSource() override;
  std::string DocumentTitle() override { return title; }
  std::vector<std::string> DivIds() override { return divIds; }
  bool HideDiv(std::size_t index) override;  // through the document, in the isolated world

  std::string body, source, title;
  std::vector<std::string> frames, divIds;

 private:
  QPointer<QWebEnginePage> page_;
};

// One-shot named timers on QTimer; a fired timer queues TimerFired.
class QtTimers : public QObject, public Timers {
  Q_OBJECT
 public:
  explicit QtTimers(std::function<void(const std::string&)> fired) : fired_(std::move(fired)) {}
  void Start(std::string_view name, int intervalMs) override;
  void Stop(std::string_view name) override;
  bool IsRunning(std::string_view name) const override;
  bool AnyRunning() const;

 private:
  std::function<void(const std::string&)> fired_;
  std::map<std::string, std::unique_ptr<QTimer>, std::less<>> timers_;
};

// The hidden secondary browser: created on the first request, reused afterwards; its text is
// the document's source text.
class SecondaryBrowser : public QObject, public SecondaryDocuments {
  Q_OBJECT
 public:
  SecondaryBrowser(QWebEngineProfile* profile,
                   std::function<void(const SecondaryDocument&, std::string)> complete);
  ~SecondaryBrowser() override;
  void Request(const SecondaryDocument& document, const std::string& address) override;
  bool Loading() const { return loading_; }

 private:
  void Loaded();
  QWebEngineProfile* profile_;
  std::function<void(const SecondaryDocument&, std::string)> complete_;
  PageBrowser* page_ = nullptr;
  SourceFetcher* fetcher_ = nullptr;
  const SecondaryDocument* document_ = nullptr;
  bool loading_ = false;
};

class AnalysisHost : public QObject {
  Q_OBJECT
 public:
  AnalysisHost(PageBrowser* page, LinkListView& view);
  ~AnalysisHost() override;

  PageAnalysis& Analysis() { return session_.Analysis(); }
  LinkList& Links() { return session_.Links(); }
  ProbeGenerationCounter& Generation() { return session_.Generation(); }

  // Queues a core call; the snapshot is gathered just before it runs.
  void Run(std::function<void(PageAnalysis&)> call);
  // A new document started loading in the page browser: its source is fetched afresh.
  void DocumentStarted();
  // Something is still to come: queued calls, running timers, a loading secondary document.
  bool Pending() const;
  // A traffic-watcher report for this window: queued unless the page already had it, then
  // MVTmr takes one report each time it fires.
  void OfferSniffed(const SniffedReport& report);

 signals:
  void Ran();  // after every core call

 private:
  void Next();
  void Gather();
  void Deliver(const QVariant& result);
  void TimerFired(const std::string& name);

  QPointer<PageBrowser> page_;
  PageSession session_;
  // The session's seams at their own types.
  PageSnapshot& snapshot_;
  QtTimers& timers_;
  SecondaryBrowser& secondary_;
  QPointer<SourceFetcher> fetcher_;  // a child of the page

  std::deque<std::function<void(PageAnalysis&)>> queue_;
  bool running_ = false;
  int document_ = 0;         // counts documents started in the page browser
  int sourceDocument_ = -1;  // the document the cached source belongs to
  QByteArray sourceBytes_;
  QString nameCasesJson_ = QStringLiteral("{}");
  SniffedReportQueue sniffed_;
};

}  // namespace korvane::shell
