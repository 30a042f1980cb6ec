#pragma once
// The link list's view in a main window: renders the list into the links pane, runs the probes
// of each refresh and takes their results back on the UI thread, hands clicked links over
// (Dramlet or a new window), serves the pane menu, and watches the page browser's clicks on
// Facebook video links.
#include <QObject>
#include <QPointer>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "korvane/links/link_list.h"
#include "korvane/shell/qt_ui_thread.h"
#include "korvane/shell/window_commands.h"
#include "korvane/transfer/handoff.h"
#include "korvane/transfer/prober.h"

class QMenu;
class QWebChannel;

namespace korvane::shell {

class LinksPane;
class MainWindow;
class PageBrowser;
class Shell;

// Hands the page browser's anchor clicks over from the isolated world.
class PageClickBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE void clicked(const QString& href) { emit Clicked(href); }
 signals:
  void Clicked(const QString& href);
};

class PaneController : public QObject {
  Q_OBJECT
 public:
  // view: the window as the list's view, which the probes' results redraw.
  PaneController(MainWindow& window, Shell& shell, LinksPane& pane, LinkList& list, LinkListView& view);
  ~PaneController() override;

  // The list's view hooks, as the window forwards them.
  void ShowEmptyPane();
  void SavePaneScroll();
  void RestorePaneScroll();
  void RenderPane();
  void StartProbing(const std::vector<std::string>& unprobedLinks);

  // The pane's click (Document_OnMouseOver2): row -1 for anything but a list entry.
  void PaneClicked(int row, const QString& href);
  // An address the page browser was about to open that goes to Dramlet instead.
  void HandBrowserDownloadToDownloader(const std::string& address);
  // The page browser's click sink (Document_OnMouseOver1).
  void PageClicked(const QString& href);

  const Prober& Probes() const { return *prober_; }
  LinksPane& Pane() { return pane_; }
  // The row the pane menu was last opened on (GetID at its opening).
  int MenuRow() const { return menuRow_; }

 private:
  HandOffPlaces Places() const;
  bool UseDramlet() const;
  void RunCommand(Command command);
  void CopySelectedText();
  void CopyRowAddress();
  void OpenPaneMenu(const QPoint& global, int row, bool hasSelection);
  void InstallPageClickSink();

  MainWindow& window_;
  Shell& shell_;
  LinksPane& pane_;
  LinkList& list_;
  QtUiThread ui_;
  LinkListProbeTarget probeTarget_;
  std::unique_ptr<Prober> prober_;
  std::mt19937 random_;
  QPointer<QMenu> paneMenu_;
  int menuRow_ = -1;
  QWebChannel* pageChannel_ = nullptr;
};

}  // namespace korvane::shell
