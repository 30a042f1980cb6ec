#pragma once
// The self-update in the running program: Timer4 asks for the maker's settings page shortly
// after a main window starts and at each page load until one page has been read; the update
// timer then drives one attempt per run. The page, the signature and the archive are fetched
// on worker threads; everything they bring back is handled on the UI thread.
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "korvane/shell/qt_ui_thread.h"
#include "korvane/update/self_update.h"

namespace korvane {
class DownloadFile;
}

namespace korvane::shell {

class Shell;

class UpdateTimer : public QObject, private update::UpdateHost {
  Q_OBJECT
 public:
  explicit UpdateTimer(Shell& shell);
  ~UpdateTimer() override;

  // Timer4: a one-second wait, then the settings page when it is not yet read.
  void Arm();
  // 0 not requested, 1 requested, 2 read (final for this run).
  int PageState() const { return pageState_; }
  const update::SelfUpdate& Attempt() const { return attempt_; }

 private:
  void RequestPage();
  void PageArrived(const std::optional<std::string>& markup);
  void RunOnWorker(std::function<void()> work);

  // UpdateHost
  std::int64_t Now() override;
  int DrawPercent() override;
  bool Ask(const update::UpdateBox& box, bool updateQuestion) override;
  void OpenAddress(const std::string& address) override;
  void StartUpdateTimer(int intervalMs) override;
  void StopUpdateTimer() override;
  void StartDownload(const std::string& file, const std::string& address, std::int64_t offset,
                     std::int64_t total, std::function<void(int)> done) override;
  void Fetch(const std::string& address, std::size_t maxBytes,
             std::function<void(std::optional<std::string>)> done) override;
  bool StartUpdater(const std::string& path) override;
  std::string CurrentPageAddress() override;
  void CloseProgram() override;

  Shell& shell_;
  QtUiThread ui_{this};
  QTimer timer4_, updateTimer_;
  int pageState_ = 0;
  update::SelfUpdate attempt_;
  std::unique_ptr<DownloadFile> download_, finished_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stopping_{false};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace korvane::shell
