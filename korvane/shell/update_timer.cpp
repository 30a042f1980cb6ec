/*
 * Connects the self-update attempt to the Qt shell by serving as its host: it supplies the clock,
 * random draws, dialogs, timers, downloads, fetches and program launch. Timer4 fires one second
 * after Arm and asks for the maker's settings page on a worker thread. The answer is posted back
 * to the UI thread, where PageArrived parses it and gives it to the attempt. Every worker result
 * checks the alive_ token before it runs, so answers that arrive after destruction are dropped.
 * The destructor clears that token, raises stopping_ for running fetches, drops the download and
 * joins every worker.
 */
#include "korvane/shell/update_timer.h"

#include <QApplication>
#include <QMessageBox>
#include <QRandomGenerator>

#include "common/open_in_new_window.h"
#include "common/time_stamp.h"
#include "korvane/shell/about_dialog.h"
#include "korvane/shell/main_window.h"
#include "korvane/shell/shell.h"
#include "korvane/transfer/download_file.h"
#include "korvane/rules/browser_settings.h"
#include "korvane/rules/interface_texts.h"

namespace korvane::shell {
namespace {

// Converts UTF-8 std::string texts from the settings and the update box into QString for the
// dialogs.
QString QText(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

UpdateTimer::UpdateTimer(Shell& shell)
    : shell_(shell),
      attempt_(shell.Store(), update::UpdateFiles{shell.Options().stateFolder},
               rules::UpdateKey(shell.Settings()), *this) {
  // Single shot, so Arm calls made inside the second restart the wait instead of queueing extra
  // page requests.
  timer4_.setSingleShot(true);
  timer4_.setInterval(1000);
  connect(&timer4_, &QTimer::timeout, this, &UpdateTimer::RequestPage);
  // The attempt itself decides what each tick of the update timer does; this object only starts
  // and stops the timer on its request.
  connect(&updateTimer_, &QTimer::timeout, this, [this] { attempt_.UpdateTimerFired(); });
}

UpdateTimer::~UpdateTimer() {
  // Late answers from the workers find nothing to report to.
  alive_.reset();
  // Each FetchText was given this flag, so running fetches can give up early; the joins below then
  // wait for every worker thread to return.
  stopping_ = true;
  download_.reset();
  for (auto& w : workers_) w.join();
}

void UpdateTimer::Arm() { timer4_.start(); }

void UpdateTimer::RequestPage() {
  timer4_.stop();
  // Only a page not yet requested is asked for: state 1 while a fetch is out and 2 after a read,
  // so page loads in either state do nothing.
  if (pageState_ != 0) return;
  pageState_ = 1;
  const std::string address = update::SettingsPageAddress(shell_.Settings());
  std::weak_ptr<int> alive = alive_;
  RunOnWorker([this, alive, address] {
    auto markup = update::FetchText(address, update::MaxSettingsPageBytes, {}, &stopping_);
    ui_.Post([this, alive, markup = std::move(markup)] {
      if (alive.lock()) PageArrived(markup);
    });
  });
}

void UpdateTimer::PageArrived(const std::optional<std::string>& markup) {
  // Parsed here, on the UI thread, like everything the page decides.
  const auto page = markup ? update::ReadSettingsPage(*markup) : std::nullopt;
  if (!page) {
    pageState_ = 0;  // asked again at the next page load
    return;
  }
  pageState_ = 2;
  attempt_.PageLoaded(*page);
}

void UpdateTimer::RunOnWorker(std::function<void()> work) { workers_.emplace_back(std::move(work)); }

std::int64_t UpdateTimer::Now() { return SecondsStamp(LocalNow()); }

// The upper bound of bounded() is exclusive, so the draw is 1 to 99.
int UpdateTimer::DrawPercent() { return static_cast<int>(QRandomGenerator::global()->bounded(1, 100)); }

bool UpdateTimer::Ask(const update::UpdateBox& box, bool) {
  const auto& windows = shell_.Windows();
  // The most recently listed window parents the box; with no window open the box has no parent.
  QWidget* parent = windows.empty() ? nullptr : windows.back();
  const auto read = rules::ReaderOf(shell_.Settings());
  const QString yes = QText(rules::ReadInterfaceText(read, "ys"));
  const QString no = QText(rules::ReadInterfaceText(read, "no"));
  // Kinds outside 0..2 fall back to 0; for example, a box of kind 5 is shown as kind 0.
  const int kind = box.kind >= 0 && box.kind <= 2 ? static_cast<int>(box.kind) : 0;
  // Plain text: the maker's message comes from outside.
  return ShowMessageDialog(parent, QText(box.text), QText(box.caption), kind, {yes, no},
                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void UpdateTimer::OpenAddress(const std::string& address) {
  OpenInNewWindow(address, shell_.Options().stateFolder, shell_.Options().programFolder, shell_.Launch());
}

void UpdateTimer::StartUpdateTimer(int intervalMs) { updateTimer_.start(intervalMs); }
void UpdateTimer::StopUpdateTimer() { updateTimer_.stop(); }

void UpdateTimer::StartDownload(const std::string& file, const std::string& address, std::int64_t offset,
                                std::int64_t total, std::function<void(int)> done) {
  // The download kept from the previous completion is destroyed here, safely outside that object's
  // own callback.
  finished_.reset();
  download_ = std::make_unique<DownloadFile>(file, address, offset, total, ui_,
                                             StoreDownloadProgress(shell_.Store()));
  download_->Start([this, done = std::move(done)](DownloadFile& d) {
    // Kept until the next download: this runs inside the object's own completion.
    finished_ = std::move(download_);
    done(d.Result());
  });
}

void UpdateTimer::Fetch(const std::string& address, std::size_t maxBytes,
                        std::function<void(std::optional<std::string>)> done) {
  std::weak_ptr<int> alive = alive_;
  RunOnWorker([this, alive, address, maxBytes, done = std::move(done)] {
    auto body = update::FetchText(address, maxBytes, {}, &stopping_);
    ui_.Post([alive, done, body = std::move(body)] {
      if (alive.lock()) done(body);
    });
  });
}

bool UpdateTimer::StartUpdater(const std::string& path) { return shell_.Launch().Start(path); }

std::string UpdateTimer::CurrentPageAddress() {
  const auto& windows = shell_.Windows();
  return windows.empty() ? std::string() : windows.back()->CurrentPageAddress();
}

void UpdateTimer::CloseProgram() {
  // The loop runs over a copy, so closing windows cannot disturb the list being walked.
  for (auto* w : std::vector<MainWindow*>(shell_.Windows())) w->close();
  QCoreApplication::quit();
}

}  // namespace korvane::shell
