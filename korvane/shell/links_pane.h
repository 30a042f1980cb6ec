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
  // page: the address of the pane page the click was made on.
  Q_INVOKABLE void clicked(const QString& id, const QString& href, const QString& page) {
    emit Clicked(id, href, page);
  }
 signals:
  void Clicked(const QString& id, const QString& href, const QString& page);
};

// The pane's focused anchor as GetID reads it: its ShownLinks row (-1 for none) and its href.
struct PaneAnchor {
  int row = -1;
  QString href;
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
  // still loading waits for that page. While a page is on its way, its position is the one it
  // is to take (the top, unless a restore was asked for).
  void SavePaneScroll();
  void RestorePaneScroll();
  QPointF SavedScroll() const { return saved_; }

  // GetID, asynchronously: the focused anchor of the page shown now. Not called when the page
  // answering is no longer the pane's current one (its rows are not the list's rows).
  void GetID(std::function<void(const PaneAnchor&)> done);

 signals:
  // A click on an anchor of the pane: its row (-1 for an anchor without a list id) and href.
  // Clicks made on a page that has since been replaced never come here.
  void Clicked(int row, const QString& href);
  // The context menu was asked for at `global`: the anchor under it (GetID) and whether the
  // pane has a text selection, both read when the menu is to open.
  void MenuRequested(const QPoint& global, const PaneAnchor& anchor, bool hasSelection);
  // A page written by Load has finished loading (and its scroll position is restored).
  void PaneLoaded();

 private:
  void InstallScripts();
  void OnLoadFinished(bool ok);
  void ScrollTo(QPointF at);

  PageBrowser* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  PaneBridge* bridge_ = nullptr;
  QPointer<PaneSchemeHandler> scheme_;
  int slot_ = 0;
  QUrl current_;
  bool loading_ = false;
  QPointF saved_;
  QPointF positionOnLoad_;
  // A position asked of the page that its renderer has not reported back yet.
  std::optional<QPointF> scrollAsked_;
};

}  // namespace korvane::shell
