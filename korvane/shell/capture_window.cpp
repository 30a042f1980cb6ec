/*
 * Connects a main window to a TrafficCapture, which makes the decisions, while this class supplies
 * the Qt pieces. It builds the capture with itself as the capture's timers and failure report. It
 * turns the capture commands of the window's command table into StartCapture and StopCapture. The
 * pieces it supplies are three QTimers indexed by CaptureTimer, the window's shared folder dialog,
 * a take-over question and the status bar. Each command ends in ShowMenus, so the check marks
 * follow the capture's real state rather than the click.
 */
#include "korvane/shell/capture_window.h"

#include <unistd.h>

#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

#include <atomic>
#include <exception>
#include <filesystem>
#include <system_error>

#include "korvane/links/pane_title.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/rules/shell_values.h"
#include "qtglue/text_conversion.h"

namespace korvane::shell {
namespace {

using capture::CaptureTimer;

// The items of the two capture menus: the menu, its item per browser, the stop item.
struct CaptureMenu {
  const char* menu;
  const char* browserItems[2];
  const char* stopItem;
};
// Both entries list their browser items in the same order: index 0 is browser 0 and index 1 is
// browser 1, the numbers StartCapture and ShowMenus use.
constexpr CaptureMenu kCaptureMenus[] = {{"N64", {"Korvane41", "Opera41"}, "N65"},
                                         {"N11", {"Korvane4", "Opera4"}, "N21"}};

using qtglue::Q;

}  // namespace

// The counter is shared by every window of the process, and compare_exchange_weak retries until
// this call alone has moved it from n to its successor. Concurrent calls therefore get different
// numbers. After 65535 the next number is 1, so with n = 65535 the call stores 1 and returns 1.
std::int64_t NewWindowCaptureId() {
  // Numbers wrap within the 16 bits the id gives them; 0 is never one.
  static std::atomic<int> last{0};
  int n = last.load();
  while (!last.compare_exchange_weak(n, n >= 65535 ? 1 : n + 1)) {
  }
  // Here n is the value this call replaced, so the successor is worked out again exactly as it was
  // stored.
  return capture::CaptureOwnerId(::getpid(), n >= 65535 ? 1 : n + 1);
}

// The dialog is looked up by object name among the window's direct children, so each window keeps
// one dialog. The window is its Qt parent and owns it.
QFileDialog& FolderDialog(QWidget& window) {
  if (auto* d = window.findChild<QFileDialog*>(QStringLiteral("FolderDialog"), Qt::FindDirectChildrenOnly))
    return *d;
  auto* d = new QFileDialog(&window);
  d->setObjectName(QStringLiteral("FolderDialog"));
  d->setFileMode(QFileDialog::Directory);
  d->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  return *d;
}

// Keeps the row order and copies Info, Kind and Size as they are; only the title is computed, by
// PaneRowTitle.
std::vector<capture::CaptureLink> CaptureLinksOf(const std::vector<ShownRow>& allShownLinks) {
  std::vector<capture::CaptureLink> links;
  links.reserve(allShownLinks.size());
  for (const ShownRow& row : allShownLinks)
    links.push_back({PaneRowTitle(row), row.Info, row.Kind, row.Size});
  return links;
}

CaptureWindow::CaptureWindow(QMainWindow& window, WindowCommands& commands, const rules::InterfaceTexts& texts,
                             CaptureSetup setup)
    : window_(window),
      commands_(commands),
      texts_(texts),
      fini_(*setup.fini),
      cacheFolder_(std::move(setup.cacheFolder)),
      ui_(this) {
  // The timers must exist before the loop connects them. Each timeout lambda reads capture_ only
  // when its timer fires, after capture_ has been made below.
  for (auto& t : timers_) t = std::make_unique<QTimer>();
  for (CaptureTimer t : {CaptureTimer::Cleanup, CaptureTimer::Follow, CaptureTimer::KeepAlive}) {
    TimerOf(t).setInterval(capture::IntervalMs(t));
    connect(&TimerOf(t), &QTimer::timeout, this, [this, t] { capture_->TimerFired(t); });
  }
  // The capture reaches the stored owner only through these two calls on fini_ and its path. The
  // window passes itself, cast to its private bases, as the timers and the failure report.
  capture_ = std::make_unique<capture::TrafficCapture>(
      ui_, static_cast<capture::CaptureTimers&>(*this),
      capture::CaptureOwnerStore{[this] { return rules::CaptureOwner(fini_); },
                                 [this](std::int64_t id) { return rules::SetCaptureOwner(fini_, id); }, fini_.Path()},
      std::move(setup.signatures), setup.windowId,
      std::move(setup.links), static_cast<capture::CaptureReport&>(*this));
  // Menu headers become checkable so ShowMenus can mark a running capture on the menus themselves.
  for (const CaptureMenu& m : kCaptureMenus)
    if (QMenu* menu = commands_.Menu(m.menu)) menu->menuAction()->setCheckable(true);
  // The bool argument is ignored; each command maps to one call, with browser 0 or 1 as in
  // kCaptureMenus.
  commands_.Handle(Handler::Capture, this, [this](Command command, bool) {
    if (command == Command::CaptureKorvaneCache) StartCapture(0);
    if (command == Command::CaptureOperaCache) StartCapture(1);
    if (command == Command::StopCapture) StopCapture();
  });
  ShowMenus();
}

// WindowClosing returns at once through closed_ if the window was already closed.
CaptureWindow::~CaptureWindow() {
  WindowClosing();
  // The capture stops its monitor; its timers go after it.
  capture_.reset();
}

// If PrepareStart asks for confirmation and the user refuses, only the menus are redrawn.
// Otherwise ownership is taken first, then the cache folder is checked and watched, then a
// destination folder is asked for. Failures are reported to the status bar; only an accepted
// dialog with a destination that SetDestination takes sets the browser.
void CaptureWindow::StartCapture(int browser) {
  if (capture_->PrepareStart() && !AskTakeOver()) {
    ShowMenus();  // the clicked item had checked itself
    return;
  }
  capture_->TakeOwnership();
  const std::string cache = cacheFolder_(browser);
  std::error_code ec;
  // The engine makes its cache folder only once it stores something: watch it from the start.
  if (browser == 0 && !cache.empty()) std::filesystem::create_directories(cache, ec);
  // Errors from create_directories and is_directory go into ec instead of throwing, so a folder
  // that could not be made shows up here as not a directory.
  if (cache.empty() || !std::filesystem::is_directory(cache, ec)) Failed("no cache folder " + cache);
  if (auto watched = capture_->SetCacheFolder(cache); !watched) Failed(watched.error());
  QFileDialog& dialog = FolderDialog(window_);
  // A cancelled dialog leaves the browser unchanged; first() is the chosen folder.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    if (auto started = capture_->SetDestination(dialog.selectedFiles().first().toStdString()))
      capture_->SetBrowser(browser);
    else
      Failed(started.error());
  }
  ShowMenus();
}

void CaptureWindow::StopCapture() {
  capture_->StopCapture();
  // Browser -1 unchecks both browser items in ShowMenus.
  capture_->SetBrowser(-1);
  ShowMenus();
}

// Ignored after WindowClosing, so a closing window's capture is not made to watch again.
void CaptureWindow::ReevaluateMonitor() {
  if (!closed_) capture_->ReevaluateMonitor();
}

// Runs only once: the destructor calls it again, and closed_ makes that second call return.
void CaptureWindow::WindowClosing() {
  if (closed_) return;
  closed_ = true;
  capture_->WindowClosing();
  // A window that never captured still leaves no owner behind, but never takes the capture
  // from another window.
  if (capture_->StoredOwner() == 0) rules::SetCaptureOwner(fini_, 0);
}

// Only the Ok button, captioned texts_["ys"], counts as yes; any other result is no.
bool CaptureWindow::AskTakeOver() {
  QString text = Q(rules::ExpandLineMarks(rules::ReadInterfaceText(rules::ReaderOf(fini_), "trnswar")));
  // ExpandLineMarks joins lines with \r\n, which is turned into \n here for the message box.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return ShowMessageDialog(&window_, text, Q(texts_["war"]), 1, {Q(texts_["ys"]), Q(texts_["no"])},
                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// Check marks come from the capture, not the click. Both menu headers follow CaptureOn, and of
// each menu's browser items only the one equal to Browser() is checked, so none is checked when it
// is -1.
void CaptureWindow::ShowMenus() {
  const bool on = capture_->CaptureOn();
  for (const CaptureMenu& m : kCaptureMenus) {
    if (QMenu* menu = commands_.Menu(m.menu)) menu->menuAction()->setChecked(on);
    for (int browser = 0; browser < 2; ++browser)
      if (auto* item = window_.findChild<QAction*>(QString::fromLatin1(m.browserItems[browser])))
        item->setChecked(capture_->Browser() == browser);
  }
  // Commands tied to EnabledRule::CaptureOn follow the same on state.
  commands_.Enable(EnabledRule::CaptureOn, on);
}

// Indexes timers_ by the enum's value, so each CaptureTimer used must fall within its three slots.
QTimer& CaptureWindow::TimerOf(CaptureTimer timer) const { return *timers_[static_cast<int>(timer)]; }

void CaptureWindow::Start(CaptureTimer timer) { TimerOf(timer).start(); }

void CaptureWindow::Stop(CaptureTimer timer) { TimerOf(timer).stop(); }

bool CaptureWindow::IsRunning(CaptureTimer timer) const { return TimerOf(timer).isActive(); }

// The message is kept in lastFailure_ for LastFailure as well as shown, and a later failure
// replaces both.
void CaptureWindow::Failed(const std::string& message) {
  lastFailure_ = Q(message);
  window_.statusBar()->showMessage(QStringLiteral(" ") + lastFailure_);
}

}  // namespace korvane::shell
