#pragma once
// The links pane's pages are served through a URL scheme of our own rather than setHtml, which
// the engine caps at 2 MB (a list of thousands of links is larger). Each pane has a slot in the
// profile's handler holding its current page; loading "korvane-pane:ID/SERIAL" shows it.
#include <QByteArray>
#include <QMap>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace korvane::shell {

inline constexpr char PaneScheme[] = "korvane-pane";

// Declares the scheme to the engine. The engine takes schemes only before the application
// object exists, so every program that links the window does this at its start, before main;
// later calls change nothing.
void RegisterPaneScheme();

class PaneSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // The profile's handler, installed on first use; it lives as long as the profile.
  static PaneSchemeHandler* For(QWebEngineProfile* profile);

  // A new slot for one pane.
  int AddPane();
  void RemovePane(int pane);
  // Stores the page and returns the address that loads it.
  QUrl Publish(int pane, QByteArray html);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  explicit PaneSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}
  QMap<int, QByteArray> pages_;
  int nextPane_ = 1;
  quint64 serial_ = 0;
};

}  // namespace korvane::shell
