/*
 * Mirrors the engine profile's cookie store into a plain vector by following its added and removed
 * signals. Every change rebuilds an immutable shared snapshot, so other threads read a whole,
 * unchanging list while the vector itself is touched only on the UI thread.
 */
#include "korvane/shell/profile_cookies.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <memory>

namespace korvane::shell {
namespace {

BrowserCookie FromQt(const QNetworkCookie& c) {
  BrowserCookie out;
  out.name = c.name().toStdString();
  out.value = c.value().toStdString();
  out.domain = c.domain().toStdString();
  out.path = c.path().toStdString();
  out.secure = c.isSecure();
  // Qt writes a Domain attribute's cookie with a leading dot; without one the cookie is its host's.
  out.hostOnly = !c.domain().startsWith(QLatin1Char('.'));
  // A session cookie leaves expiresAt at its default.
  if (!c.isSessionCookie()) out.expiresAt = c.expirationDate().toSecsSinceEpoch();
  return out;
}

// A cookie's identity is its name, domain and path; value, secure flag and expiry are ignored, so
// a changed value replaces the earlier entry.
bool SameCookie(const BrowserCookie& a, const BrowserCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

ProfileCookieJar::ProfileCookieJar(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent), snapshot_(std::make_shared<const std::vector<BrowserCookie>>()) {
  QWebEngineCookieStore* store = profile->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &ProfileCookieJar::Added);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &ProfileCookieJar::Removed);
  // The signals are connected before loading, so cookies already on disk arrive through Added like
  // new ones.
  store->loadAllCookies();
}

void ProfileCookieJar::Added(const QNetworkCookie& cookie) {
  const BrowserCookie c = FromQt(cookie);
  // Erasing the earlier entry first keeps at most one entry per name, domain and path when the
  // engine reports a cookie again with new contents.
  std::erase_if(cookies_, [&c](const BrowserCookie& old) { return SameCookie(old, c); });
  cookies_.push_back(c);
  // A new vector is copied rather than the old one changed: a thread still holding the previous
  // snapshot keeps a consistent list.
  snapshot_ = std::make_shared<const std::vector<BrowserCookie>>(cookies_);
}

void ProfileCookieJar::Removed(const QNetworkCookie& cookie) {
  const BrowserCookie c = FromQt(cookie);
  // A removal that matches nothing leaves the vector as it was, though the snapshot is still
  // rebuilt.
  std::erase_if(cookies_, [&c](const BrowserCookie& old) { return SameCookie(old, c); });
  snapshot_ = std::make_shared<const std::vector<BrowserCookie>>(cookies_);
}

}  // namespace korvane::shell
