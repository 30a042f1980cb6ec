#include "korvane/shell/pane_scheme.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace korvane::shell {

void RegisterPaneScheme() {
  static const bool registered = [] {
    QWebEngineUrlScheme scheme(PaneScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: web pages can neither load nor frame a pane's page.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }();
  (void)registered;
}

namespace {
// Before main: no program or test that shows a pane can forget it.
const bool kRegisteredAtStart = (RegisterPaneScheme(), true);
}  // namespace

PaneSchemeHandler* PaneSchemeHandler::For(QWebEngineProfile* profile) {
  if (const auto* installed = profile->urlSchemeHandler(PaneScheme))
    return qobject_cast<PaneSchemeHandler*>(const_cast<QWebEngineUrlSchemeHandler*>(installed));
  auto* handler = new PaneSchemeHandler(profile);
  profile->installUrlSchemeHandler(PaneScheme, handler);
  return handler;
}

int PaneSchemeHandler::AddPane() {
  const int pane = nextPane_++;
  pages_.insert(pane, QByteArray());
  return pane;
}

void PaneSchemeHandler::RemovePane(int pane) { pages_.remove(pane); }

QUrl PaneSchemeHandler::Publish(int pane, QByteArray html) {
  pages_.insert(pane, std::move(html));
  // A fresh address each time: the engine loads it anew instead of treating it as a reload.
  return QUrl(QStringLiteral("%1:%2/%3").arg(QLatin1String(PaneScheme)).arg(pane).arg(++serial_));
}

void PaneSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString path = job->requestUrl().path();
  bool ok = false;
  const int pane = path.section(QLatin1Char('/'), 0, 0).toInt(&ok);
  auto it = pages_.constFind(pane);
  if (!ok || it == pages_.constEnd()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The newest page of the pane: an older address still loading shows what is current.
  auto* body = new QBuffer(job);
  body->setData(*it);
  body->open(QIODevice::ReadOnly);
  job->reply(QByteArrayLiteral("text/html"), body);
}

}  // namespace korvane::shell
