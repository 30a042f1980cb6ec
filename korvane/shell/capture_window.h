#pragma once
// Traffic capture in a main window: the capture items of the links menu and the pane menu, the
// take-over question, the window's folder dialog, Qt timers for the capture's timers and the
// status bar for its failures. The rules themselves are TrafficCapture's.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cachesearch/signatures.h"
#include "common/ini_file.h"
#include "korvane/capture/traffic_capture.h"
#include "korvane/links/link_list.h"
#include "korvane/rules/interface_texts.h"
#include "korvane/shell/qt_ui_thread.h"
#include "korvane/shell/window_commands.h"

class QFileDialog;
class QMainWindow;
class QWidget;

namespace korvane::shell {

// The capture owner id of a new main window: the process id and the window's number in this
// process, from 1; unique in the session.
std::int64_t NewWindowCaptureId();

// The window's one folder browse dialog, made on first use; it opens where it was last left.
QFileDialog& FolderDialog(QWidget& window);

// The list's rows as capture names copies after them: each with the text the pane shows.
std::vector<capture::CaptureLink> CaptureLinksOf(const std::vector<ShownRow>& allShownLinks);

struct CaptureSetup {
  IniFile* fini = nullptr;  // the shared FINI.ini
  cachesearch::SignatureList signatures;
  std::int64_t windowId = 0;
  std::function<std::vector<capture::CaptureLink>()> links;  // AllShownLinks at this moment
  std::function<std::string(int browser)> cacheFolder;       // 0 Korvane's engine, 1 Opera
};

class CaptureWindow : public QObject, private capture::CaptureTimers, private capture::CaptureReport {
 public:
  // Handles the table's capture commands of commands; texts give the question's captions.
  CaptureWindow(QMainWindow& window, WindowCommands& commands, const rules::InterfaceTexts& texts,
                CaptureSetup setup);
  // The window goes: as WindowClosing.
  ~CaptureWindow() override;

  void StartCapture(int browser);  // "IE/Korvane в папку ...", "Opera в папку ..."
  void StopCapture();              // "Остановить трансляцию"
  // The list was refreshed with links present.
  void ReevaluateMonitor();
  // Stops watching; the stored owner is reset unless another window owns the capture.
  void WindowClosing();

  capture::TrafficCapture& Capture() { return *capture_; }
  // The last failure shown in the status bar.
  const QString& LastFailure() const { return lastFailure_; }

 private:
  bool AskTakeOver();
  void ShowMenus();

  // CaptureTimers
  void Start(capture::CaptureTimer timer) override;
  void Stop(capture::CaptureTimer timer) override;
  bool IsRunning(capture::CaptureTimer timer) const override;
  QTimer& TimerOf(capture::CaptureTimer timer) const;

  // CaptureReport
  void Failed(const std::string& message) override;

  QMainWindow& window_;
  WindowCommands& commands_;
  const rules::InterfaceTexts& texts_;
  IniFile& fini_;
  std::function<std::string(int)> cacheFolder_;
  QtUiThread ui_;
  std::unique_ptr<QTimer> timers_[3];
  std::unique_ptr<capture::TrafficCapture> capture_;
  QString lastFailure_;
  bool closed_ = false;
};

}  // namespace korvane::shell
