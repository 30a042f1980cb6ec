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
#include "korvane/rules/navigation_rules.h"
#include "korvane/shell/qt_ui_thread.h"
#include "korvane/shell/window_commands.h"
#include "korvane/transfer/handoff.h"
#include "korvane/transfer/prober.h"

class QMenu;
class QWebChannel;

namespace korvane::shell {

class LinksPane;
struct PaneAnchor;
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
  void RenderPaneKeepingScroll();
  void StartProbing(const std::vector<std::string>& unprobedLinks);

  // The pane's click (Document_OnMouseOver2): row -1 for anything but a list entry. A row is
  // handed off only while its address is still the clicked href.
  void PaneClicked(int row, const QString& href);
  // An address the page browser was about to open that goes to Dramlet instead.
  void HandBrowserDownloadToDownloader(const std::string& address);
  // The page browser's click sink (Document_OnMouseOver1): the user's own clicks in the
  // top-level document only.
  void PageClicked(const QString& href);
  // Whether the page may start a program now (PageStartGate): the page's clicks and
  // navigations ask before each start.
  bool AllowPageStart();

  const Prober& Probes() const { return *prober_; }
  LinksPane& Pane() { return pane_; }
  // The row the pane menu was last opened on (GetID at its opening), and that row's address,
  // which its commands act on wherever the row stands by then.
  int MenuRow() const { return menuRow_; }
  const std::string& MenuAddress() const { return menuAddress_; }

 private:
  HandOffPlaces Places() const;
  bool UseDramlet() const;
  void RunCommand(Command command);
  void CopySelectedText();
  void CopyRowAddress();
  void OpenPaneMenu(const QPoint& global, const PaneAnchor& anchor, bool hasSelection);
  // The row showing the menu's address now, or -1 when it is gone.
  int MenuAddressRow() const;
  void InstallPageClickSink();

  MainWindow& window_;
  Shell& shell_;
  LinksPane& pane_;
  LinkList& list_;
  QtUiThread ui_;
  LinkListProbeTarget probeTarget_;
  std::unique_ptr<ProbeTarget> streamProbes_;  // probeTarget_, telling the streams of manifests
  std::unique_ptr<Prober> prober_;
  std::mt19937 random_;
  QPointer<QMenu> paneMenu_;
  int menuRow_ = -1;
  std::string menuAddress_;
  rules::PageStartGate pageStarts_;
  QWebChannel* pageChannel_ = nullptr;
};

}  // namespace korvane::shell
