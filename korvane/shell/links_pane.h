#pragma once
// The links pane: a web view that shows the pages we write into it and never navigates on its
// own. Its pages come through our URL scheme; a click on an anchor reaches us through a script
// bridge that lives in an isolated script world (the pane's page itself runs no script at all,
// and nothing a web page supplied can reach the bridge).
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>
#include <functional>
#include <optional>

class QWebChannel;
class QWebEngineProfile;

namespace korvane::shell {

class PageBrowser;
class PaneSchemeHandler;

// What the pane's script hands over; a separate object so that only these calls are exposed.
class PaneBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE void clicked(const QString& id, const QString& href) { emit Clicked(id, href); }
 signals:
  void Clicked(const QString& id, const QString& href);
};

class LinksPane : public QWebEngineView {
  Q_OBJECT
 public:
  LinksPane(QWebEngineProfile* profile, QWidget* parent);
  ~LinksPane() override;

  PageBrowser* Page() const { return page_; }

  // Replaces the pane's content as a whole (LoadPane).
  void Load(const QByteArray& html);
  // The address of the page last written; empty before the first.
  QUrl CurrentAddress() const { return current_; }
  bool Loading() const { return loading_; }

  // Scroll keeping. The position is read at once; a restore asked for while a new page is
  // still loading waits for that page.
  void SavePaneScroll();
  void RestorePaneScroll();
  QPointF SavedScroll() const { return saved_; }

  // GetID, asynchronously: the ShownLinks row of the focused anchor, or -1.
  void GetID(std::function<void(int)> done);

 signals:
  // A click on an anchor of the pane: its row (-1 for an anchor without a list id) and href.
  void Clicked(int row, const QString& href);
  // The context menu was asked for at `global`: the row under it (GetID) and whether the pane
  // has a text selection, both read when the menu is to open.
  void MenuRequested(const QPoint& global, int row, bool hasSelection);
  // A page written by Load has finished loading (and its scroll position is restored).
  void PaneLoaded();

 private:
  void InstallScripts();
  void OnLoadFinished(bool ok);

  PageBrowser* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  PaneBridge* bridge_ = nullptr;
  QPointer<PaneSchemeHandler> scheme_;
  int slot_ = 0;
  QUrl current_;
  bool loading_ = false;
  QPointF saved_;
  std::optional<QPointF> restoreOnLoad_;
};

}  // namespace korvane::shell
