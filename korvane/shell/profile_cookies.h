#pragma once
#include <QObject>
#include <vector>

#include "korvane/transfer/request_cookies.h"

class QNetworkCookie;
class QWebEngineProfile;

namespace korvane::shell {

// The profile's cookies as the engine keeps them, for requests the engine does not make.
// UI thread; the snapshot may be read by any thread.
class ProfileCookieJar : public QObject {
  Q_OBJECT
 public:
  ProfileCookieJar(QWebEngineProfile* profile, QObject* parent);
  CookieSnapshot Snapshot() const { return snapshot_; }

 private:
  void Added(const QNetworkCookie& cookie);
  void Removed(const QNetworkCookie& cookie);
  std::vector<BrowserCookie> cookies_;
  CookieSnapshot snapshot_;
};

}  // namespace korvane::shell
