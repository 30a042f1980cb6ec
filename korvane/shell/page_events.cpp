#include "korvane/shell/page_events.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "korvane/rules/address_aliases.h"
#include "korvane/rules/page_routing.h"
#include "korvane/shell/address_bar.h"
#include "korvane/shell/analysis_host.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/pane_controller.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/update_timer.h"

namespace korvane::shell {
namespace {

// Addresses reach the analysis as the browser's location reads: percent-encoded.
std::string AddressOf(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

constexpr int kErrAborted = -3;  // the engine's code for a navigation that was cancelled

}  // namespace

QString ShownAddress(const QUrl& url) {
  return QString::fromStdString(rules::ToDisplayAddress(ReadableAddress(url).toStdString()));
}

PageEvents::PageEvents(MainWindow& window, PageBrowser& page) : window_(window), page_(page) {}

PageEvents::~PageEvents() {
  page_.onNavigate = nullptr;
  page_.onCreateWindow = nullptr;
}

// The page browser's events as the engine delivers them, and what each drives. A document
// completes once: only a load that succeeds completes it, and a later signal for the same load
// does not complete it again. Frames have no events of their own in this engine version, so
// frame-dependent steps run on the top-level completion.
//
//   engine                                     browser event         handler
//   acceptNavigationRequest (page, catcher)    BeforeNavigate2       OnBeforeNavigate
//   createWindow                               NewWindow2            OnNewWindow
//   loadingChanged: started                    DownloadBegin         new document (source re-read)
//   urlChanged                                 NavigateComplete2     OnUrlChanged
//                                              CommandStateChange    OnCommandStateChange
//   loadingChanged: succeeded                  CommandStateChange    OnCommandStateChange
//                                              DownloadComplete      PageAnalysis::DownloadComplete
//                                              DocumentComplete      PageAnalysis::DocumentComplete
//   loadingChanged: failed (not cancelled)     DownloadComplete      PageAnalysis::DownloadComplete
//   loadingChanged: stopped, or cancelled      -                     nothing (no document)
//   titleChanged                               TitleChange           OnTitleChanged
//                                                                    (then PageAnalysis::TitleChanged)
//   linkHovered                                StatusTextChange      OnLinkHovered
//   loadingChanged, loadProgress               ProgressChange        ShowLoading
//   fullScreenRequested                        (a page's video)      OnFullScreenRequested
//   profile downloadRequested                  (a file not shown)    OfferDownload (Shell)
void PageEvents::Connect() {
  page_.onNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType, bool isMainFrame) {
    return OnBeforeNavigate(url, isMainFrame);
  };
  page_.onCreateWindow = [this](QWebEnginePage::WebWindowType) { return OnNewWindow(); };
  connect(&page_, &QWebEnginePage::loadingChanged, this, &PageEvents::OnLoadingChanged);
  connect(&page_, &QWebEnginePage::urlChanged, this, &PageEvents::OnUrlChanged);
  connect(&page_, &QWebEnginePage::titleChanged, this, &PageEvents::OnTitleChanged);
  connect(&page_, &QWebEnginePage::linkHovered, this, &PageEvents::OnLinkHovered);
  connect(&page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    ShowLoading(info.status() == QWebEngineLoadingInfo::LoadStartedStatus, 0);
  });
  connect(&page_, &QWebEnginePage::loadProgress, this,
          [this](int percent) { ShowLoading(percent < 100, percent); });
  connect(&page_, &QWebEnginePage::fullScreenRequested, this, &PageEvents::OnFullScreenRequested);
}

// The loading sign: the percentage in the status bar, and Stop enabled, while a page loads.
void PageEvents::ShowLoading(bool loading, int percent) {
  loading = loading && page_.isLoading();
  window_.progress_->setText(QStringLiteral("%1%").arg(percent));
  window_.progress_->setVisible(loading);
  window_.commands_->Enable(EnabledRule::WhileLoading, loading);
}

// A page's video asks for the whole screen: the window shows the page alone until the page
// (or the user's Escape) leaves full screen.
void PageEvents::OnFullScreenRequested(QWebEngineFullScreenRequest request) {
  const bool on = request.toggleOn();
  if (on == window_.isFullScreen()) {
    request.accept();
    return;
  }
  request.accept();
  window_.menuBar()->setVisible(!on);
  for (auto* bar : window_.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->setVisible(!on);
  window_.statusBar()->setVisible(!on);
  window_.pane_->setVisible(!on);
  if (on) {
    stateBeforeFullScreen_ = window_.windowState() & ~Qt::WindowFullScreen;
    window_.setWindowState(window_.windowState() | Qt::WindowFullScreen);
  } else {
    window_.setWindowState(stateBeforeFullScreen_);
  }
}

void PageEvents::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
      documentCompleted_ = false;
      if (auto* updates = window_.shell_.Updates()) updates->Arm();
      window_.host_->DocumentStarted();
      return;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
      OnCommandStateChange();
      window_.host_->Run([](PageAnalysis& a) { a.DownloadComplete(); });
      if (!documentCompleted_) {
        documentCompleted_ = true;
        window_.host_->Run([](PageAnalysis& a) { a.DocumentComplete(true); });
      }
      const std::string address = AddressOf(info.url());
      if (rules::IsWebAddress(address)) window_.addressBar_->RememberVisited(ShownAddress(info.url()).toStdString());
      return;
    }
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      documentCompleted_ = true;
      OnCommandStateChange();
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      documentCompleted_ = true;
      OnCommandStateChange();
      if (info.errorCode() != kErrAborted) window_.host_->Run([](PageAnalysis& a) { a.DownloadComplete(); });
      return;
  }
}

void PageEvents::OnUrlChanged(const QUrl& url) {
  // NavigateComplete2 of the top-level document.
  window_.host_->Analysis().CurrentPageAddress = AddressOf(url);
  window_.addressBar_->ShowUnlessEditing(ShownAddress(url));
  OnCommandStateChange();
}

void PageEvents::OnCommandStateChange() {
  auto& analysis = window_.host_->Analysis();
  const std::string location = AddressOf(page_.url());
  const rules::CommandStateStep step = rules::CommandStateChange(analysis.CurrentPageAddress, location);
  if (!step.handled) return;
  if (step.adoptLocation) analysis.CurrentPageAddress = analysis.CommandStateAddress = location;
  window_.commands_->Enable(EnabledRule::CanGoBack, page_.history()->canGoBack());
  window_.commands_->Enable(EnabledRule::CanGoForward, page_.history()->canGoForward());
  window_.host_->Run([](PageAnalysis& a) { a.CommandStateChanged(); });
}

void PageEvents::OnTitleChanged(const QString& title) {
  const QString display = ShownAddress(page_.url());
  if (window_.AddressBox()->text() != display) window_.addressBar_->ShowUnlessEditing(display);
  window_.setWindowTitle(title + QStringLiteral(" - Korvane"));
  window_.host_->Run([](PageAnalysis& a) { a.TitleChanged(); });
}

void PageEvents::OnLinkHovered(const QString& url) {
  window_.statusBar()->showMessage(url.isEmpty() ? QString() : QStringLiteral(" ") + ShownAddress(QUrl(url)));
}

bool PageEvents::OnBeforeNavigate(const QUrl& url, bool topLevel, bool fromCatcher) {
  const std::string address = AddressOf(url);
  const auto decision = fromCatcher ? rules_.BeforeNavigate(address, topLevel, window_.CurrentPageAddress())
                                    : rules_.BeforePageNavigate(address, topLevel, window_.CurrentPageAddress());
  switch (decision.kind) {
    case rules::NavigationDecision::Proceed:
      return true;
    case rules::NavigationDecision::OpenInNewWindow:
      if (!window_.paneController_ || window_.paneController_->AllowPageStart()) window_.OpenInNewWindow(decision.address);
      return false;
    case rules::NavigationDecision::HandToDownloader:
      if (window_.handToDownloader) window_.handToDownloader(decision.address);
      return false;
  }
  return true;
}

QWebEnginePage* PageEvents::OnNewWindow() {
  if (rules_.NewWindow(window_.CurrentPageAddress()) == rules::NewWindowDecision::LeaveToBrowser) {
    // The browser's own new window: a main window of this process that the engine fills.
    MainWindow* w = window_.shell_.OpenWindowForEngine();
    return w->Page();
  }
  // A hidden catcher takes the new window; its first navigation decides what becomes of it.
  auto catcher = std::make_unique<PageBrowser>(window_.shell_.Profile());
  catcher->onNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType, bool isMainFrame) {
    return OnBeforeNavigate(url, isMainFrame, true);
  };
  catcher->onCreateWindow = [this](QWebEnginePage::WebWindowType) { return OnNewWindow(); };
  if (popupCatcher_) popupCatcher_.release()->RetireLater(&window_);
  popupCatcher_ = std::move(catcher);
  ++window_.host_->Generation();
  return popupCatcher_.get();
}

}  // namespace korvane::shell
