#include "korvane/shell/window_geometry.h"

#include <QEvent>
#include <QMainWindow>
#include <QScreen>

#include "common/ini_file.h"
#include "korvane/shell/core/shell_values.h"

namespace korvane::shell {
namespace {

constexpr int kSaveDelayMs = 400;

}  // namespace

WindowGeometry::WindowGeometry(QMainWindow& window, QWidget& pane, IniFile& settings)
    : QObject(&window), window_(window), pane_(pane), settings_(settings) {
  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, &WindowGeometry::Save);
  window_.installEventFilter(this);
}

void WindowGeometry::RestoreAtFirstShow() {
  keeping_ = true;
  const WindowSize size =
      RestoredWindowSize(static_cast<int>(settings_.ReadInteger("Form", "Width", DefaultWindowWidth)),
                         static_cast<int>(settings_.ReadInteger("Form", "Height", DefaultWindowHeight)));
  window_.resize(size.width, size.height);
  if (const QScreen* screen = window_.screen()) {
    const QRect area = screen->availableGeometry();
    window_.move(area.center() - QPoint(size.width / 2, size.height / 2));
  }
}

// The platform has no end-of-move-or-resize notice: the size is written once the window has
// held still for a moment.
bool WindowGeometry::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && keeping_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    saveTimer_.start(kSaveDelayMs);
  return QObject::eventFilter(watched, event);
}

void WindowGeometry::SaveIfPending() {
  if (!saveTimer_.isActive()) return;
  saveTimer_.stop();
  Save();
}

void WindowGeometry::Save() {
  const QRect outer = window_.frameGeometry();
  settings_.WriteInteger("Form", "Width", outer.width());
  settings_.WriteInteger("Form", "Height", outer.height());
  settings_.WriteInteger("Form", "Panel", pane_.height());
}

}  // namespace korvane::shell
