#pragma once
// Traffic capture of one main window: media that the browser writes into its cache are copied,
// as they grow, into the folder the user chose, and each copy is renamed after the listed link
// of its size. Only one window captures at a time; the owner is a window id kept where every
// window sees it (the program's settings), read again on every change. Everything runs on the
// UI thread: the monitor delivers there and the window's timers fire there.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cachesearch/signatures.h"
#include "common/ui_thread.h"
#include "korvane/capture/directory_monitor.h"

namespace korvane::capture {

// The window's id as capture owner: unique in the session (process id and the window's number
// from 1), never 0.
std::int64_t CaptureOwnerId(pid_t process, int windowNumber);

// One row of the link list (AllShownLinks, in list order) as capture needs it.
struct CaptureLink {
  std::string paneText;  // the text the links pane shows for the row
  std::string info, kind, size;
};

enum class CaptureTimer {
  Cleanup,    // once, 2 s after a rename: copies written again under the cache name go
  Follow,     // every 2 s: the followed file is copied on and renamed when it matches
  KeepAlive,  // every 5 s while capture is on: the monitor is restarted
};
int IntervalMs(CaptureTimer timer);

// Repeating timers; the window uses QTimer, the command line a real clock, tests a simulated
// one. A firing calls TrafficCapture::TimerFired.
class CaptureTimers {
 public:
  virtual ~CaptureTimers() = default;
  virtual void Start(CaptureTimer timer) = 0;  // (re)starts with IntervalMs(timer)
  virtual void Stop(CaptureTimer timer) = 0;
  virtual bool IsRunning(CaptureTimer timer) const = 0;
};

// What capture tells the window (status bar) and the command line (its lines). Paths are full.
class CaptureReport {
 public:
  virtual ~CaptureReport() = default;
  virtual void Copied(const std::string& source, const std::string& copy, std::int64_t bytes) {}
  virtual void Renamed(const std::string& from, const std::string& to) {}
  virtual void MovedAside(const std::string& from, const std::string& to) {}
  virtual void Deleted(const std::string& path) {}
  virtual void StoppedForOwner(std::int64_t owner) {}  // another window took the capture over
  virtual void Failed(const std::string& message) {}   // a watch or copy failure
};

// Where the id of the capturing window is kept, shared by every window; 0 for none.
struct CaptureOwnerStore {
  std::function<std::int64_t()> read;
  std::function<bool(std::int64_t)> write;  // false when it could not be stored
  std::string place;                        // named when a write fails
};

class TrafficCapture {
 public:
  // links: the list's rows at this moment.
  TrafficCapture(UiThread& ui, CaptureTimers& timers, CaptureOwnerStore owner, cachesearch::SignatureList signatures,
                 std::int64_t windowId, std::function<std::vector<CaptureLink>()> links,
                 CaptureReport& report);
  // Stops watching without delivering what is still queued.
  ~TrafficCapture();

  // Starting (menu "translate traffic", one browser): PrepareStart; when it says so, ask the
  // user whether to take over (the monitor is already stopped) and stop if not; TakeOwnership;
  // SetCacheFolder; the folder dialog; SetDestination with the chosen folder (not when the
  // dialog was cancelled: a running capture goes on with its folder). SetCacheFolder and
  // SetDestination fail with the system's text when the folder cannot be watched.
  bool PrepareStart();  // true: another window owns the capture, ask first
  void TakeOwnership();
  Result<void> SetCacheFolder(const std::string& folder);
  Result<void> SetDestination(const std::string& folder);

  // Menu "stop translating": the followed file is still completed by the timers.
  void StopCapture();
  // The list was refreshed with links present: the monitor runs only while this window owns
  // the capture.
  void ReevaluateMonitor();
  // The window closes: the owner is reset when it is this window.
  void WindowClosing();

  void TimerFired(CaptureTimer timer);

  // Menus: the capture items are checked and "stop" enabled exactly while this is true.
  bool CaptureOn() const { return captureOn_; }
  int Browser() const { return browser_; }  // which browser item is checked; set by the window
  void SetBrowser(int kind) { browser_ = kind; }
  std::int64_t StoredOwner() const;
  const std::string& Destination() const { return destination_; }
  DirectoryMonitor& Monitor() { return monitor_; }

  // The monitor's change handler (public for tests): name relative to the cache folder.
  void CacheChanged(const std::string& name);
  // Renames a finished copy after the link of that size; true when renamed (or when an equal
  // file already had the name and the copy was deleted).
  bool RenameAfterLink(const std::string& source, const std::string& copy, std::int64_t size);

  // How many failed renames of one copy are retried before it keeps its cache name.
  static constexpr int kRenameRetries = 30;

 private:
  enum class Outcome { Complete, Failed, Abandon };
  // The copy brought up to the body: cut back, moved aside and started anew, or appended to.
  Outcome BringUp(const std::string& source, const std::string& copy, bool leaveLonger);
  bool MoveAside(const std::string& copy);
  void Follow();
  void Cleanup();
  void StopFollowing();
  void FollowPair(const std::string& source, const std::string& copy);
  void RestartMonitor();

  void StoreOwner(std::int64_t owner);

  CaptureTimers& timers_;
  CaptureOwnerStore owner_;
  cachesearch::SignatureList signatures_;
  std::int64_t windowId_;
  std::function<std::vector<CaptureLink>()> links_;
  CaptureReport& report_;
  DirectoryMonitor monitor_;

  std::string destination_;  // DestFolder, without a trailing "/"; empty while capture is off
  bool captureOn_ = false;
  int browser_ = -1;
  std::string followedSource_, followedCopy_;  // CapturePair
  std::string renameFailedCopy_;
  int renameFailures_ = 0;  // of renameFailedCopy_
  std::vector<std::string> pendingDeletes_;
};

}  // namespace korvane::capture
