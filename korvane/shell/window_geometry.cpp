#include "korvane/shell/window_geometry.h"

#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include "common/ini_file.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/rules/shell_values.h"

namespace korvane::shell {
namespace {

constexpr int kSaveDelayMs = 400;
constexpr int kFitCheckMs = 50;
constexpr int kFitChecks = 100;  // then the window manager draws no frame

// The window's own record of its frame can lag behind the window manager's (it is refreshed
// only by moves and resizes): the platform window's margins are asked instead.
QSize FrameExtra(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  const QMargins m = handle ? handle->frameMargins() : QMargins();
  const rules::WindowSize extra = rules::FrameExtraSize(m.left(), m.top(), m.right(), m.bottom());
  return {extra.width, extra.height};
}

QSize OuterSize(const QWidget& window) { return window.size() + FrameExtra(window); }

}  // namespace

WindowGeometry::WindowGeometry(QMainWindow& window, QWidget& pane, IniFile& settings)
    : QObject(&window), window_(window), pane_(pane), settings_(settings) {
  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, &WindowGeometry::Save);
  fitTimer_.setInterval(kFitCheckMs);
  connect(&fitTimer_, &QTimer::timeout, this, [this] {
    if (fitting_ && ++fitChecks_ <= kFitChecks)
      FitToFrame();
    else
      fitTimer_.stop();
  });
  window_.installEventFilter(this);
}

void WindowGeometry::RestoreAtFirstShow() {
  keeping_ = true;
  const rules::WindowSize size =
      rules::RestoredWindowSize(rules::WindowWidth(settings_), rules::WindowHeight(settings_));
  outer_ = QSize(size.width, size.height);
  // The frame is often not there yet at the first show: FitToFrame finishes the job.
  const QSize extra = FrameExtra(window_);
  fitting_ = extra.isNull();
  if (fitting_) fitTimer_.start();
  window_.resize(outer_ - extra);
  if (const QScreen* screen = window_.screen()) {
    const QRect area = screen->availableGeometry();
    window_.move(area.center() - QPoint(size.width / 2, size.height / 2));
  }
  if (rules::WindowMaximised(settings_))
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
}

void WindowGeometry::FitToFrame() {
  if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QSize extra = FrameExtra(window_);
  if (extra.isNull()) return;
  // Done once the window is seen at the size: the window manager may still apply a size of
  // its own (leaving maximised) after the one asked for here.
  if (OuterSize(window_) == outer_)
    fitting_ = false;
  else
    window_.resize(outer_ - extra);
}

// The platform has no end-of-move-or-resize notice: the size is written once the window has
// held still for a moment.
bool WindowGeometry::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && keeping_) {
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::WindowStateChange) {
      if (fitting_ && type != QEvent::WindowStateChange) FitToFrame();
      saveTimer_.start(kSaveDelayMs);
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowGeometry::SaveIfPending() {
  if (!saveTimer_.isActive()) return;
  saveTimer_.stop();
  Save();
}

void WindowGeometry::Save() {
  // Full screen is a page's video, not the user's size.
  if (window_.isFullScreen()) return;
  const bool maximised = window_.isMaximized();
  rules::SetWindowMaximised(settings_, maximised);
  if (maximised) return;
  const QSize outer = OuterSize(window_);
  rules::SetWindowSize(settings_, outer.width(), outer.height(), pane_.height());
}

}  // namespace korvane::shell
