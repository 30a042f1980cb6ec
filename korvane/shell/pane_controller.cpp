#include "korvane/shell/pane_controller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "common/maker_site.h"
#include "common/open_in_new_window.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/links/pane_page.h"
#include "korvane/shell/downloads.h"
#include "korvane/shell/links_pane.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/shell.h"
#include "korvane/shell/stream_host.h"

namespace korvane::shell {
namespace {

// The page browser's click sink, in the isolated world of the top-level document: the absolute
// address of an anchor the user clicked goes to the window; the click itself goes on as usual.
constexpr char kPageClickScript[] = R"JS(
(function () {
  'use strict';
  var bridge = null, held = [];
  function send(href) {
    if (bridge) bridge.clicked(href); else held.push(href);
  }
  if (typeof QWebChannel === 'function' && window.qt && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.korvanePage;
      held.forEach(function (h) { bridge.clicked(h); });
      held = [];
    });
  }
  document.addEventListener('click', function (e) {
    // Only the user's own clicks: a page's scripted ones start nothing.
    if (!e.isTrusted) return;
    var el = e.target;
    if (!el || !el.tagName || el.tagName.toLowerCase() !== 'a') return;
    var href = el.href;
    if (typeof href === 'string' && href) send(href);
  }, false);
})();
)JS";

// The title of the document's first link whose address is exactly the given one.
QString LinkTitleScript(const QString& address) {
  const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact));
  return QStringLiteral(
             "(function (a) { var l = document.links; for (var i = 0; i < l.length; i++) "
             "if (l[i].href === a) return l[i].getAttribute('title') || ''; return ''; })(%1[0])")
      .arg(quoted);
}

// Dramlet counts as there when a program of that name lies in the program folder.
bool DownloaderPresent(const std::string& programFolder) {
  const std::string path = programFolder + std::string(DownloaderExecutableName);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

QString WebChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

PaneController::PaneController(MainWindow& window, Shell& shell, LinksPane& pane, LinkList& list,
                               LinkListView& view)
    : QObject(&window),
      window_(window),
      shell_(shell),
      pane_(pane),
      list_(list),
      ui_(this),
      probeTarget_(list, view),
      random_(SeededHandOffRandom()) {
  ProbeSettings settings;
  settings.tables.mimLines = shell_.MimeTable();
  settings.tables.signatureLines = shell_.SignatureTable();
  streamProbes_ = std::make_unique<StreamProbeTarget>(
      probeTarget_, [this](const std::string& address) { window_.Streams().Offer(address); });
  prober_ = std::make_unique<Prober>(*streamProbes_, list_.Generation(), ui_, std::move(settings));

  connect(&pane_, &LinksPane::Clicked, this, &PaneController::PaneClicked);
  connect(&pane_, &LinksPane::MenuRequested, this, &PaneController::OpenPaneMenu);
  window_.handToDownloader = [this](const std::string& address) { HandBrowserDownloadToDownloader(address); };
  window_.Commands().Handle(Handler::Pane, this, [this](Command command, bool) { RunCommand(command); });
  paneMenu_ = window_.Commands().Menu(kPaneMenu);
  InstallPageClickSink();
}

PaneController::~PaneController() {
  // The workers stop before the list they report to can go.
  prober_.reset();
}

// ---- the list's view ----

void PaneController::ShowEmptyPane() { pane_.Load(window_.EmptyPanePage().toUtf8()); }

void PaneController::SavePaneScroll() { pane_.SavePaneScroll(); }

void PaneController::RestorePaneScroll() { pane_.RestorePaneScroll(); }

void PaneController::RenderPane() {
  PaneTexts texts;
  texts.hint = window_.Texts()["hnt"];
  texts.pageHint = window_.Texts()["hntop"];
  texts.decimalSeparator = UserDecimalSeparator();
  pane_.Load(QByteArray::fromStdString(RenderListPane(list_, texts)));
}

void PaneController::RenderPaneKeepingScroll() {
  SavePaneScroll();
  RenderPane();
  RestorePaneScroll();
}

void PaneController::StartProbing(const std::vector<std::string>& unprobedLinks) {
  if (!shell_.Options().probe) return;
  prober_->Start(unprobedLinks);
}

// ---- hand-off ----

HandOffPlaces PaneController::Places() const {
  return HandOffPlaces{shell_.Options().stateFolder, shell_.Options().programFolder,
                       &window_.ProgramLauncher()};
}

bool PaneController::UseDramlet() const {
  const QAction* dml = window_.Commands().Action(Command::UseDramlet);
  return dml && dml->isChecked();
}

void PaneController::PaneClicked(int row, const QString& href) {
  const std::string address = href.toStdString();
  // Anything but a list entry opens in a new window, and only a web address may.
  if (row < 0 && !IsLinkableAddress(address)) return;
  // The row must still be the one clicked: never hand off another entry in its place.
  if (row >= 0 && (static_cast<std::size_t>(row) >= list_.ShownLinks.size() ||
                   list_.ShownLinks[static_cast<std::size_t>(row)].Address != address))
    return;
  // A stream's variant is saved here whatever the downloader setting: no downloader joins segments.
  if (row >= 0 && window_.Streams().Save(address)) return;
  if (row >= 0 && UseDramlet() && !DownloaderPresent(shell_.Options().programFolder)) {
    // No Dramlet to hand the row to: Korvane saves it itself.
    shell_.Downloads().DownloadListRow(window_.Page(), list_.ShownLinks[static_cast<std::size_t>(row)]);
    return;
  }
  OpenPaneLink(row, address, UseDramlet(), list_.ShownLinks, Places(), random_);
}

void PaneController::HandBrowserDownloadToDownloader(const std::string& address) {
  QPointer<PageBrowser> page = window_.Page();
  if (!page || !AllowPageStart()) return;
  QPointer<PaneController> self = this;
  page->runJavaScript(LinkTitleScript(QString::fromStdString(address)), QWebEngineScript::ApplicationWorld,
                      [self, address](const QVariant& title) {
                        if (!self) return;
                        korvane::HandBrowserDownloadToDownloader(
                            address, title.toString().trimmed().toStdString(),
                            self->window_.CurrentPageAddress(), self->Places(), self->random_);
                      });
}

void PaneController::PageClicked(const QString& href) {
  // Any Facebook video link clicked in the page, whatever its parameters, opens in a window of
  // its own; this is not the navigation rule, which looks at the video id.
  const std::string address = href.trimmed().toStdString();
  if (!address.starts_with("http://" + std::string(FacebookWebHost) + "/video/video.php?")) return;
  if (!AllowPageStart()) return;
  OpenInNewWindow(address, shell_.Options().stateFolder, shell_.Options().programFolder, shell_.Launch());
}

bool PaneController::AllowPageStart() { return pageStarts_.Allow(rules::PageStartGate::Clock::now()); }

void PaneController::InstallPageClickSink() {
  PageBrowser* page = window_.Page();
  auto* bridge = new PageClickBridge(this);
  pageChannel_ = new QWebChannel(this);
  pageChannel_->registerObject(QStringLiteral("korvanePage"), bridge);
  page->setWebChannel(pageChannel_, QWebEngineScript::ApplicationWorld);
  // One script: the engine does not keep the order of scripts injected at the same point.
  QWebEngineScript script;
  script.setName(QStringLiteral("korvane-page-click-sink"));
  script.setSourceCode(WebChannelScript() + QString::fromUtf8(kPageClickScript));
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);
  connect(bridge, &PageClickBridge::Clicked, this, &PaneController::PageClicked);
}

// ---- menus ----

void PaneController::RunCommand(Command command) {
  switch (command) {
    case Command::CopySelectedText:
      return CopySelectedText();
    case Command::CopyRowAddress:
      return CopyRowAddress();
    case Command::RemoveRow:
      list_.RemoveLink(MenuAddressRow());
      return;
    case Command::OpenDownloader:
      // Without Dramlet the button shows Korvane's own downloads.
      if (!DownloaderPresent(shell_.Options().programFolder)) return shell_.Downloads().Show();
      OpenDownloader(Places());
      return;
    case Command::ShowDownloads:
      return shell_.Downloads().Show();
    default:
      return;
  }
}

void PaneController::CopySelectedText() {
  const QString text = pane_.page()->selectedText();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void PaneController::CopyRowAddress() {
  if (MenuAddressRow() < 0) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(menuAddress_));
}

int PaneController::MenuAddressRow() const {
  if (menuAddress_.empty()) return -1;
  for (std::size_t i = 0; i < list_.ShownLinks.size(); ++i)
    if (list_.ShownLinks[i].Address == menuAddress_) return static_cast<int>(i);
  return -1;
}

void PaneController::OpenPaneMenu(const QPoint& global, const PaneAnchor& anchor, bool hasSelection) {
  if (!paneMenu_) return;
  // The menu keeps the row's address: the list may be redrawn in another order while it is open.
  const int row = anchor.row;
  const bool onRow = row >= 0 && static_cast<std::size_t>(row) < list_.ShownLinks.size() &&
                     list_.ShownLinks[static_cast<std::size_t>(row)].Address == anchor.href.toStdString();
  menuRow_ = onRow ? row : -1;
  menuAddress_ = onRow ? list_.ShownLinks[static_cast<std::size_t>(row)].Address : std::string();
  window_.Commands().EnableForPaneMenu(hasSelection, onRow, !list_.ShownLinks.empty());
  paneMenu_->popup(global);
}

}  // namespace korvane::shell
