#pragma once
// Watches a folder (optionally its whole subtree) with inotify and reports each change on the UI
// thread. One worker thread polls the inotify descriptor and an eventfd that carries the stop
// signal; it hands every batch it reads to the UI thread and waits until the batch has been
// dispatched, so handlers always run on the UI thread, one at a time, in the order of the batch.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/ui_thread.h"

namespace korvane::capture {

// Kinds of change a monitor reports; a set of them is a bit mask.
enum WatchFilter : unsigned {
  WatchFileName = 0x001,    // files created, deleted, moved (create/delete/move of files only)
  WatchDirName = 0x002,     // the same for folders only
  WatchAttributes = 0x004,  // attribute changes
  WatchSize = 0x008,        // content written
  WatchLastWrite = 0x010,   // content written
  WatchLastAccess = 0x020,  // content read
  WatchCreation = 0x040,    // anything created
  WatchSecurity = 0x100,    // permission changes
};
using WatchFilters = unsigned;

inline constexpr WatchFilters kDefaultWatchFilters =
    WatchFileName | WatchDirName | WatchLastWrite | WatchCreation;

// "nfFILE_NAME" .. "nfSECURITY" (the names the settings and the command line use) -> the filter.
std::optional<WatchFilter> WatchFilterNamed(std::string_view name);

// True when a batch of raw inotify records holds a "moved from" whose "moved to" (same cookie)
// has not come yet: the rename's second half may be in the next read.
bool EndsAwaitingRenamePartner(const char* data, std::size_t size);

class DirectoryMonitor {
 public:
  // Names are relative to Path(), "/"-separated, exactly as the file system holds them.
  using ChangedHandler = std::function<void(DirectoryMonitor&, const std::string& name)>;
  using RenamedHandler =
      std::function<void(DirectoryMonitor&, const std::string& from, const std::string& to)>;
  using ErrorHandler = std::function<void(DirectoryMonitor&, const std::string& message)>;

  explicit DirectoryMonitor(UiThread& ui);
  DirectoryMonitor(const DirectoryMonitor&) = delete;
  DirectoryMonitor& operator=(const DirectoryMonitor&) = delete;
  // Stops first. Must not run inside one of the monitor's own handlers.
  ~DirectoryMonitor();

  bool Active() const { return active_; }
  // Starts watching; on failure (the system's text: no folder, or one of the subtree that
  // cannot be watched) it stays inactive. Starting with no filter selected does nothing.
  Result<void> Start();
  // Stopping delivers a batch the worker has already read; asked inside a handler, it delivers
  // nothing more (not even the rest of that batch) and completes after the handler returns.
  void Stop();

  // The watched folder with one trailing "/", or empty.
  const std::string& Path() const { return path_; }
  // A folder that does not exist is ignored. An active monitor restarts, and may fail to.
  Result<void> SetPath(const std::string& folder);

  bool WatchSubtree = false;
  WatchFilters Filters = kDefaultWatchFilters;
  // How much one read of the kernel's queue takes; small values split a burst of events over
  // many reads, as a busy machine does.
  std::size_t ReadBufferBytes = 64 * 1024;

  ChangedHandler OnCreated, OnDeleted, OnModified;
  RenamedHandler OnRenamed;
  // A folder that appeared in the subtree could not be watched (the watch limit, typically).
  ErrorHandler OnError;

  struct Session;  // one start-to-stop run: descriptors, worker, the watched folders

 private:
  void CompleteStop();
  static void WorkerLoop(std::shared_ptr<Session> session, UiThread* ui);
  void Deliver(const std::shared_ptr<Session>& session);
  void Dispatch(Session& session, const char* data, std::size_t size);
  void WatchNewFolder(Session& session, const std::string& relative, bool reportContent);

  UiThread& ui_;
  std::string path_;
  bool active_ = false;
  std::shared_ptr<Session> session_;   // the running session, or one whose stop awaits completion
  std::shared_ptr<Session> stopping_;  // stopped inside its own handler; completed afterwards
};

}  // namespace korvane::capture
