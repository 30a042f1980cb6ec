/*
 * Runs the page analysis core against a live web engine page. Core calls enter a queue through
 * Run. For each call, Next fetches the document's raw source once per loaded document and derives
 * attribute name spellings from it. Gather then runs a script for the body, title, div ids, frames
 * and charset, and Deliver fills the PageSnapshot, runs one call and moves on. The timer and
 * secondary-document seams report back through Run, so their events wait their turn. Sniffed
 * traffic reports are queued and handed to the core one for each firing of MVTmr.
 */
#include "korvane/shell/analysis_host.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include "korvane/analysis/given_page_texts.h"
#include "korvane/rules/attribute_case.h"
#include "korvane/rules/text_encoding.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/page_scripts.h"
#include "korvane/shell/source_fetcher.h"

namespace korvane::shell {

// The interval MVTmr is started with, each time a queued report remains.
constexpr int kMVTmrIntervalMs = 1;

// ---- snapshot ----

std::string PageSnapshot::DocumentSourceLines() { return SourceLinesOf(source); }

// Concatenates each frame's source lines in frame order; no frames give an empty string.
std::string PageSnapshot::FramesSource() {
  std::string all;
  for (const auto& f : frames) all += SourceLinesOf(f);
  return all;
}

bool PageSnapshot::HideDiv(std::size_t index) {
  // Returns false without a page or for an index past the gathered div ids. Returns true once the
  // script is sent: it runs asynchronously and its outcome is not awaited.
  if (!page_ || index >= divIds.size()) return false;
  page_->runJavaScript(HideDivScript(static_cast<int>(index)), QWebEngineScript::ApplicationWorld);
  return true;
}

// ---- timers ----

void QtTimers::Start(std::string_view name, int intervalMs) {
  // A timer is made on first use of its name and kept; the transparent comparator lets the map
  // look up a string_view without building a string.
  auto it = timers_.find(name);
  if (it == timers_.end()) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    const std::string key(name);
    // The name is copied into the lambda because the string_view argument need not outlive this
    // call.
    connect(timer.get(), &QTimer::timeout, this, [this, key] { fired_(key); });
    it = timers_.emplace(key, std::move(timer)).first;
  }
  // Starting a running timer changes nothing: it fires when its running interval ends.
  if (!it->second->isActive()) it->second->start(intervalMs < 0 ? 0 : intervalMs);
}

void QtTimers::Stop(std::string_view name) {
  auto it = timers_.find(name);
  // Stopping a name never started does nothing.
  if (it != timers_.end()) it->second->stop();
}

bool QtTimers::IsRunning(std::string_view name) const {
  auto it = timers_.find(name);
  return it != timers_.end() && it->second->isActive();
}

bool QtTimers::AnyRunning() const {
  for (const auto& [name, timer] : timers_)
    if (timer->isActive()) return true;
  return false;
}

// ---- secondary browser ----

SecondaryBrowser::SecondaryBrowser(QWebEngineProfile* profile,
                                   std::function<void(const SecondaryDocument&, std::string)> complete)
    : profile_(profile), complete_(std::move(complete)) {}

SecondaryBrowser::~SecondaryBrowser() { delete page_; }

void SecondaryBrowser::Request(const SecondaryDocument& document, const std::string& address) {
  // The page, its fetcher and the loadFinished connection are made once and reused for every later
  // request.
  if (!page_) {
    page_ = new PageBrowser(profile_);
    fetcher_ = new SourceFetcher(page_);
    // A secondary document never opens windows.
    page_->onCreateWindow = [](QWebEnginePage::WebWindowType) { return nullptr; };
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) { Loaded(); });
  }
  // Only the newest document is remembered: a request made while another loads replaces the one
  // whose text is delivered.
  document_ = &document;
  loading_ = true;
  // Addresses without a scheme are completed as the browser would.
  page_->load(QUrl::fromUserInput(QString::fromStdString(address)));
}

void SecondaryBrowser::Loaded() {
  // The QPointer lets both callbacks notice a page destroyed before the fetch or the script
  // answered.
  QPointer<PageBrowser> page = page_;
  fetcher_->Fetch([this, page](std::optional<QByteArray> bytes) {
    if (!page) return;
    page->runJavaScript(
        QStringLiteral("[document.characterSet || '', ") + SecondaryTextScript() + QStringLiteral("]"),
        QWebEngineScript::ApplicationWorld, [this, page, bytes](const QVariant& v) {
          if (!page) return;
          // The script answers a list of two items: the document's character set, then the text
          // SecondaryTextScript yields. Fetched bytes, when there are any, are converted from that
          // charset to UTF-8; otherwise the script's text is used.
          const QVariantList parts = v.toList();
          const std::string charset = parts.value(0).toString().toStdString();
          std::string text = bytes ? rules::ToUtf8(std::string_view(bytes->cbegin(), bytes->cend()), charset)
                                   : parts.value(1).toString().toStdString();
          // loading_ is cleared before the text is handed on, so Pending no longer counts this
          // browser once the completion is queued.
          loading_ = false;
          // The document is read now: a late completion of an earlier request goes to the
          // newest request's reader.
          if (document_) complete_(*document_, std::move(text));
        });
  });
}

// ---- host ----

AnalysisHost::AnalysisHost(PageBrowser* page, LinkListView& view)
    : page_(page),
      session_(
          std::make_unique<PageSnapshot>(page),
          std::make_unique<QtTimers>([this](const std::string& name) { TimerFired(name); }),
          std::make_unique<SecondaryBrowser>(page->profile(),
                                             [this](const SecondaryDocument& document, std::string text) {
                                               // The completion is queued, not called directly, so
                                               // it runs after calls already waiting and over a
                                               // freshly gathered snapshot.
                                               Run([&document, text = std::move(text)](PageAnalysis& a) {
                                                 a.SecondaryDocumentComplete(document, text);
                                               });
                                             }),
          view, {.firstGeneration = 1}),
      snapshot_(static_cast<PageSnapshot&>(session_.Texts())),
      timers_(static_cast<QtTimers&>(session_.Clock())),
      secondary_(static_cast<SecondaryBrowser&>(session_.Secondary())),
      fetcher_(new SourceFetcher(page)) {}

AnalysisHost::~AnalysisHost() {
  // A save still running must not call back into this host.
  delete fetcher_;
}

void AnalysisHost::Run(std::function<void(PageAnalysis&)> call) {
  // A call made while another runs, including one made from inside a core call, only waits in the
  // queue; Next is started only from idle.
  queue_.push_back(std::move(call));
  if (!running_) Next();
}

void AnalysisHost::DocumentStarted() {
  // Bumping the counter makes the cached source stale, so the source is fetched again once the
  // page has finished loading. Until then the snapshot reads an empty source and no name
  // spellings.
  ++document_;
  sourceBytes_.clear();
  nameCasesJson_ = QStringLiteral("{}");
}

bool AnalysisHost::Pending() const {
  return running_ || !queue_.empty() || timers_.AnyRunning() || secondary_.Loading();
}

void AnalysisHost::OfferSniffed(const SniffedReport& report) {
  // Offer refuses a report the page already had, judged against the core's current page address; a
  // refused report starts nothing.
  if (!sniffed_.Offer(report, session_.Analysis().CurrentPageAddress)) return;
  if (!timers_.IsRunning("MVTmr")) timers_.Start("MVTmr", kMVTmrIntervalMs);
}

void AnalysisHost::TimerFired(const std::string& name) {
  // Any other timer is forwarded to the core as a queued call.
  if (name != "MVTmr") return Run([name](PageAnalysis& a) { a.TimerFired(name); });
  Run([this](PageAnalysis& a) {
    // A report offered after this firing may have started the timer again: the queue can be
    // empty by now.
    if (auto report = sniffed_.TakeOldest()) {
      // The core reads the report from Sniffed when MVTmr fires, so the field is set just before
      // the call.
      a.Sniffed = {report->address, report->size, report->kind};
      a.TimerFired("MVTmr");
    }
    // The timer restarts while reports remain, so the queue drains one report per firing.
    if (!sniffed_.Empty()) timers_.Start("MVTmr", kMVTmrIntervalMs);
  });
}

void AnalysisHost::Next() {
  // Without a page the queue is kept and the host goes idle; the next Run tries again.
  if (queue_.empty() || !page_) {
    running_ = false;
    return;
  }
  running_ = true;
  // The source as loaded does not change while the document stands, so it is saved once per
  // document, and only once the document has finished loading.
  if (sourceDocument_ == document_ || page_->isLoading()) {
    Gather();
    return;
  }
  // The document number is captured so that bytes arriving after another document started are not
  // stored as its source.
  const int document = document_;
  QPointer<AnalysisHost> self = this;
  fetcher_->Fetch([this, self, document](std::optional<QByteArray> bytes) {
    // The host may be destroyed while the fetch runs.
    if (!self) return;
    // A document whose source cannot be saved is not asked again: it reads as empty.
    if (document == document_) {
      sourceBytes_ = bytes.value_or(QByteArray());
      sourceDocument_ = document;
    }
    // The map from lower-case attribute names to their spelling in the source is rebuilt from the
    // stored bytes and passed to the gather script as compact JSON. A fetch for a replaced
    // document leaves the bytes untouched but still lets the waiting call run.
    QJsonObject cases;
    for (const auto& [lower, spelt] :
         rules::AttributeNameCases(std::string_view(sourceBytes_.cbegin(), sourceBytes_.cend())))
      cases.insert(QString::fromStdString(lower), QString::fromStdString(spelt));
    nameCasesJson_ = QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    Gather();
  });
}

void AnalysisHost::Gather() {
  if (!page_) {
    running_ = false;
    return;
  }
  QPointer<AnalysisHost> self = this;
  // The answer is dropped if the host was destroyed while the script ran.
  page_->runJavaScript(GatherScript(nameCasesJson_), QWebEngineScript::ApplicationWorld,
                       [self](const QVariant& result) {
                         if (self) self->Deliver(result);
                       });
}

void AnalysisHost::Deliver(const QVariant& result) {
  const QVariantMap m = result.toMap();
  // A page with an empty URL gives an empty body whatever the script answered.
  const bool blank = !page_ || page_->url().isEmpty();
  snapshot_.body = blank ? std::string() : m.value(QStringLiteral("body")).toString().toStdString();
  snapshot_.title = m.value(QStringLiteral("title")).toString().toStdString();
  snapshot_.divIds.clear();
  for (const auto& id : m.value(QStringLiteral("divIds")).toList())
    snapshot_.divIds.push_back(id.toString().toStdString());
  snapshot_.frames.clear();
  for (const auto& f : m.value(QStringLiteral("frames")).toList())
    snapshot_.frames.push_back(f.toString().toStdString());
  const std::string charset = m.value(QStringLiteral("charset")).toString().toStdString();
  // The raw source bytes are decoded with the charset the page reports; with no bytes stored the
  // source is empty.
  snapshot_.source = rules::ToUtf8(std::string_view(sourceBytes_.cbegin(), sourceBytes_.cend()), charset);

  // The call leaves the queue before it runs and running_ stays true, so any Run it makes only
  // queues; Next then starts the following call or goes idle.
  auto call = std::move(queue_.front());
  queue_.pop_front();
  call(session_.Analysis());
  emit Ran();
  Next();
}

}  // namespace korvane::shell
