#include "korvane/shell/links_pane.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "korvane/links/pane_page.h"
#include "korvane/shell/page_browser.h"
#include "korvane/shell/pane_scheme.h"

namespace korvane::shell {
namespace {

// The click sink and the menu's focus rule, in the isolated world. A click that comes before
// the bridge is up is held until it is.
constexpr char kPaneScript[] = R"JS(
(function () {
  'use strict';
  var bridge = null, held = [];
  // Each click names its page: the rows it means are those of that page only.
  function send(id, href) {
    if (bridge) bridge.clicked(id, href, document.URL); else held.push([id, href]);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.pane;
    held.forEach(function (c) { bridge.clicked(c[0], c[1], document.URL); });
    held = [];
  });
  document.addEventListener('click', function (e) {
    var el = e.target;
    if (!el || !el.tagName || el.tagName.toLowerCase() !== 'a') return;
    send(el.getAttribute('id') || '', el.getAttribute('href') || '');
  }, false);
  // The pane menu acts on the focused anchor: a right click focuses the anchor under it, or
  // takes the focus off any anchor.
  document.addEventListener('contextmenu', function (e) {
    var el = e.target, a = null;
    while (el && el.nodeType === 1) {
      if (el.tagName.toLowerCase() === 'a') { a = el; break; }
      el = el.parentNode;
    }
    if (a) a.focus();
    else if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
  }, true);
})();
)JS";

constexpr char kActiveIdScript[] =
    "(function () { var a = document.activeElement; return [document.URL, a && a.id ? String(a.id) : '',"
    " a && a.getAttribute && a.getAttribute('href') || '']; })()";

bool SamePosition(QPointF a, QPointF b) { return qAbs(a.x() - b.x()) < 1 && qAbs(a.y() - b.y()) < 1; }

QString WebChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

LinksPane::LinksPane(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent) {
  scheme_ = PaneSchemeHandler::For(profile);
  slot_ = scheme_->AddPane();
  page_ = new PageBrowser(profile, this);
  // The pane's documents are ours and need no script of their own; the bridge and the reads
  // run in the isolated world, which this setting leaves running.
  page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  page_->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
  // Navigation lock: only the pages we write load here; links act through the click sink.
  page_->onNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType, bool isMainFrame) {
    return isMainFrame && url.scheme() == QLatin1String(PaneScheme) && url == current_;
  };
  page_->onCreateWindow = [](QWebEnginePage::WebWindowType) { return nullptr; };
  setPage(page_);

  bridge_ = new PaneBridge(this);
  channel_ = new QWebChannel(this);
  channel_->registerObject(QStringLiteral("pane"), bridge_);
  page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
  InstallScripts();

  connect(bridge_, &PaneBridge::Clicked, this,
          [this](const QString& id, const QString& href, const QString& page) {
            // A click on a page since replaced: its row number means another row now.
            if (QUrl(page) != current_) return;
            const std::string address = href.trimmed().toStdString();
            emit Clicked(RowIndexFromId(id.trimmed().toStdString()), QString::fromStdString(address));
          });
  connect(page_, &QWebEnginePage::scrollPositionChanged, this, [this](const QPointF& at) {
    if (scrollAsked_ && SamePosition(at, *scrollAsked_)) scrollAsked_.reset();
  });
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // A superseded load reports too; only the page last written counts.
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || info.url() != current_) return;
    OnLoadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
  });

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QPoint global = mapToGlobal(at);
    QPointer<LinksPane> self = this;
    // The selection is read now; the row once the page's menu focus rule has run.
    const bool selection = page_->hasSelection() && !page_->selectedText().isEmpty();
    GetID([self, global, selection](const PaneAnchor& anchor) {
      if (self) emit self->MenuRequested(global, anchor, selection);
    });
  });
}

LinksPane::~LinksPane() {
  if (scheme_) scheme_->RemovePane(slot_);
}

void LinksPane::InstallScripts() {
  // One script: the engine does not keep the order of scripts injected at the same point.
  QWebEngineScript sink;
  sink.setName(QStringLiteral("korvane-pane-sink"));
  sink.setSourceCode(WebChannelScript() + QString::fromUtf8(kPaneScript));
  sink.setWorldId(QWebEngineScript::ApplicationWorld);
  sink.setInjectionPoint(QWebEngineScript::DocumentCreation);
  sink.setRunsOnSubFrames(false);
  page_->scripts().insert(sink);
}

void LinksPane::Load(const QByteArray& html) {
  if (!scheme_) return;
  current_ = scheme_->Publish(slot_, html);
  loading_ = true;
  // A new page starts at the top: a restore asked for an earlier page does not carry over.
  positionOnLoad_ = QPointF();
  scrollAsked_.reset();
  page_->load(current_);
}

void LinksPane::OnLoadFinished(bool ok) {
  loading_ = false;
  if (ok && !positionOnLoad_.isNull()) ScrollTo(positionOnLoad_);
  positionOnLoad_ = QPointF();
  // Each page replaces the last; going back through them means nothing.
  page_->history()->clear();
  emit PaneLoaded();
}

void LinksPane::SavePaneScroll() {
  // While a page is still on its way, the position shown is the old page's; what counts is the
  // one the new page is to take.
  saved_ = loading_ ? positionOnLoad_ : scrollAsked_.value_or(page_->scrollPosition());
}

void LinksPane::RestorePaneScroll() {
  if (loading_) {
    positionOnLoad_ = saved_;
    return;
  }
  ScrollTo(saved_);
}

void LinksPane::ScrollTo(QPointF at) {
  // Until the renderer reports the new position, the pane's position is the one asked for
  // (or where the page could go): a save in between must not read the old one.
  scrollAsked_ = at;
  QPointer<LinksPane> self = this;
  const QUrl page = current_;
  page_->runJavaScript(
      QStringLiteral("window.scrollTo(%1, %2); [window.scrollX, window.scrollY]").arg(at.x()).arg(at.y()),
      QWebEngineScript::ApplicationWorld, [self, page](const QVariant& result) {
        if (!self || self->current_ != page || !self->scrollAsked_) return;
        const QVariantList xy = result.toList();
        const QPointF reached = xy.size() == 2 ? QPointF(xy[0].toDouble(), xy[1].toDouble()) : QPointF();
        if (xy.size() != 2 || SamePosition(self->page_->scrollPosition(), reached))
          self->scrollAsked_.reset();
        else
          self->scrollAsked_ = reached;
      });
}

void LinksPane::GetID(std::function<void(const PaneAnchor&)> done) {
  QPointer<LinksPane> self = this;
  page_->runJavaScript(QString::fromLatin1(kActiveIdScript), QWebEngineScript::ApplicationWorld,
                       [self, done = std::move(done)](const QVariant& result) {
                         const QVariantList parts = result.toList();
                         if (!self || parts.size() != 3 || QUrl(parts[0].toString()) != self->current_)
                           return;
                         done(PaneAnchor{RowIndexFromId(parts[1].toString().trimmed().toStdString()),
                                         parts[2].toString().trimmed()});
                       });
}

}  // namespace korvane::shell
