#include "korvane/capture/directory_monitor.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace korvane::capture {

struct DirectoryMonitor::Session {
  ~Session() {
    if (inotifyFd >= 0) ::close(inotifyFd);
    if (stopFd >= 0) ::close(stopFd);
  }

  // Fixed at start.
  std::string root;  // with "/"
  WatchFilters filters = 0;
  bool subtree = false;
  std::uint32_t kernelMask = 0;
  int inotifyFd = -1;
  int stopFd = -1;
  std::thread worker;
  std::size_t readBytes = 64 * 1024;

  // Shared with the worker.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<char> batch;
  bool pending = false;  // a batch waits for its dispatch
  bool stop = false;

  // UI thread only.
  DirectoryMonitor* owner = nullptr;   // null once the session is completed
  std::map<int, std::string> folders;  // watch -> its folder relative to root, "" or "a/b/"
  bool dispatching = false;
  bool halted = false;  // a stop was asked: deliver nothing more

  void SignalStop() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    cv.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd, &one, sizeof one);
  }
};

namespace {

struct FilterName {
  std::string_view name;
  WatchFilter filter;
};
constexpr FilterName kFilterNames[] = {
    {"nfFILE_NAME", WatchFileName}, {"nfDIR_NAME", WatchDirName},     {"nfATTRIBUTES", WatchAttributes},
    {"nfSIZE", WatchSize},          {"nfLAST_WRITE", WatchLastWrite}, {"nfLAST_ACCESS", WatchLastAccess},
    {"nfCREATION", WatchCreation},  {"nfSECURITY", WatchSecurity},
};

std::uint32_t KernelMask(WatchFilters f, bool subtree) {
  std::uint32_t mask = 0;
  if (f & (WatchFileName | WatchDirName)) mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (f & (WatchSize | WatchLastWrite)) mask |= IN_MODIFY;
  if (f & (WatchAttributes | WatchSecurity)) mask |= IN_ATTRIB;
  if (f & WatchLastAccess) mask |= IN_ACCESS;
  if (f & WatchCreation) mask |= IN_CREATE;
  // Folders that appear in or move about the subtree must be followed whatever is reported.
  if (mask != 0 && subtree) mask |= IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO;
  return mask;
}

std::string WatchErrorText(int error, const std::string& folder) {
  std::string text = std::system_category().message(error);
  if (error == ENOSPC)
    text += " (the limit of inotify watches is reached; raise fs.inotify.max_user_watches)";
  return text + ": " + folder;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Entry {
  std::string name;
  bool folder;
};

// The folder's entries by name, so that a tree is reported in a stable order.
std::vector<Entry> EntriesOf(const std::string& folder) {
  std::vector<Entry> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && IsFolder(folder + name));
    out.push_back({std::move(name), isFolder});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

struct Event {
  int wd;
  std::uint32_t mask;
  std::uint32_t cookie;
  std::string name;
};

std::vector<Event> ParseBatch(const char* data, std::size_t size) {
  std::vector<Event> out;
  std::size_t at = 0;
  while (at + sizeof(inotify_event) <= size) {
    inotify_event head;
    std::memcpy(&head, data + at, sizeof head);
    const char* name = data + at + sizeof head;
    std::size_t len = std::min<std::size_t>(head.len, size - at - sizeof head);
    // The name is padded with NULs up to the record's length; only the name itself counts.
    out.push_back({head.wd, head.mask, head.cookie, std::string(name, ::strnlen(name, len))});
    at += sizeof head + head.len;
  }
  return out;
}

// Long enough for the second half of a rename that a busy machine delays, short enough that a
// move out of the tree is still reported at once.
constexpr auto kRenamePartnerWait = std::chrono::milliseconds(200);

}  // namespace

bool EndsAwaitingRenamePartner(const char* data, std::size_t size) {
  const std::vector<Event> events = ParseBatch(data, size);
  std::vector<std::uint32_t> open;
  for (const Event& ev : events) {
    if (ev.cookie == 0) continue;
    if (ev.mask & IN_MOVED_FROM) open.push_back(ev.cookie);
    if (ev.mask & IN_MOVED_TO) std::erase(open, ev.cookie);
  }
  return !open.empty();
}

std::optional<WatchFilter> WatchFilterNamed(std::string_view name) {
  for (const auto& f : kFilterNames)
    if (f.name == name) return f.filter;
  return std::nullopt;
}

DirectoryMonitor::DirectoryMonitor(UiThread& ui) : ui_(ui) {}

DirectoryMonitor::~DirectoryMonitor() {
  Stop();
  if (stopping_) CompleteStop();
}

Result<void> DirectoryMonitor::SetPath(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  if (path != "/") path += '/';
  path_ = path;
  if (!active_) return {};
  Stop();
  return Start();
}

Result<void> DirectoryMonitor::Start() {
  if (active_) return {};
  if (stopping_) CompleteStop();
  const std::uint32_t mask = KernelMask(Filters, WatchSubtree);
  if (mask == 0) return {};
  if (path_.empty()) return Failure("no folder to watch");

  auto s = std::make_shared<Session>();
  s->root = path_;
  s->filters = Filters;
  s->subtree = WatchSubtree;
  // A read must have room for the longest record, or the kernel refuses it.
  s->readBytes = std::max<std::size_t>(ReadBufferBytes, sizeof(inotify_event) + NAME_MAX + 1);
  s->kernelMask = mask | IN_ONLYDIR | IN_DONT_FOLLOW;
  s->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s->inotifyFd < 0) return Failure(WatchErrorText(errno, path_));
  s->stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (s->stopFd < 0) return Failure(WatchErrorText(errno, path_));

  // The folders already there are watched without being reported.
  std::vector<std::string> todo{""};
  while (!todo.empty()) {
    std::string rel = std::move(todo.back());
    todo.pop_back();
    const std::string full = s->root + rel;
    const int wd = ::inotify_add_watch(s->inotifyFd, full.c_str(), s->kernelMask);
    if (wd < 0) {
      const int error = errno;
      // A subfolder that vanished or may not be read is simply not part of the tree.
      if (!rel.empty() && (error == ENOENT || error == EACCES || error == ENOTDIR)) continue;
      return Failure(WatchErrorText(error, full));
    }
    s->folders[wd] = rel;
    if (!s->subtree) break;
    for (const Entry& e : EntriesOf(full))
      if (e.folder) todo.push_back(rel + e.name + "/");
  }

  s->owner = this;
  s->worker = std::thread(&DirectoryMonitor::WorkerLoop, s, &ui_);
  session_ = std::move(s);
  active_ = true;
  return {};
}

void DirectoryMonitor::WorkerLoop(std::shared_ptr<Session> s, UiThread* ui) {
  std::vector<char> buffer(s->readBytes);
  for (;;) {
    pollfd fds[2] = {{s->stopFd, POLLIN, 0}, {s->inotifyFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if ((fds[1].revents & POLLIN) == 0) {
      if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      continue;
    }
    const ssize_t n = ::read(s->inotifyFd, buffer.data(), buffer.size());
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return;
    }
    std::vector<char> batch(buffer.data(), buffer.data() + n);
    // A rename queues its two halves one after the other, but a read may fall between them;
    // the partner of a lone "moved from" is waited for briefly, so a rename is never reported
    // as a delete and a create.
    const auto holdUntil = std::chrono::steady_clock::now() + kRenamePartnerWait;
    while (EndsAwaitingRenamePartner(batch.data(), batch.size())) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(holdUntil -
                                                                               std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd more[2] = {{s->stopFd, POLLIN, 0}, {s->inotifyFd, POLLIN, 0}};
      const int ready = ::poll(more, 2, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || more[0].revents != 0 || (more[1].revents & POLLIN) == 0) break;
      const ssize_t m = ::read(s->inotifyFd, buffer.data(), buffer.size());
      if (m < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (m <= 0) break;
      batch.insert(batch.end(), buffer.data(), buffer.data() + m);
    }
    {
      std::lock_guard lock(s->mutex);
      s->batch = std::move(batch);
      s->pending = true;
      // Read before the stop was seen: the stopping UI thread delivers it after the join.
      if (s->stop) return;
    }
    ui->Post([s] {
      if (s->owner) s->owner->Deliver(s);
    });
    std::unique_lock lock(s->mutex);
    s->cv.wait(lock, [&] { return !s->pending || s->stop; });
    if (s->stop) return;
  }
}

void DirectoryMonitor::Deliver(const std::shared_ptr<Session>& s) {
  std::vector<char> batch;
  {
    std::lock_guard lock(s->mutex);
    if (!s->pending) return;
    batch = s->batch;
  }
  s->dispatching = true;
  Dispatch(*s, batch.data(), batch.size());
  s->dispatching = false;
  {
    std::lock_guard lock(s->mutex);
    s->pending = false;
  }
  s->cv.notify_all();
  if (stopping_ == s) CompleteStop();
}

void DirectoryMonitor::Stop() {
  if (!active_) return;
  active_ = false;
  std::shared_ptr<Session> s = session_;
  stopping_ = s;
  s->SignalStop();
  if (s->dispatching) {
    // Asked inside a handler: the worker waits for this very dispatch, so the stop completes
    // when the dispatch returns.
    s->halted = true;
    return;
  }
  // The worker never waits for the UI thread, only for its batch to be taken or the stop.
  if (s->worker.joinable()) s->worker.join();
  bool read;
  {
    std::lock_guard lock(s->mutex);
    read = s->pending;
  }
  if (read)
    Deliver(s);  // completes the stop when it is done
  else
    CompleteStop();
}

void DirectoryMonitor::CompleteStop() {
  std::shared_ptr<Session> s = std::move(stopping_);
  stopping_.reset();
  if (!s) return;
  s->halted = true;
  s->SignalStop();
  if (s->worker.joinable()) s->worker.join();
  s->owner = nullptr;
  if (s->inotifyFd >= 0) ::close(s->inotifyFd);
  if (s->stopFd >= 0) ::close(s->stopFd);
  s->inotifyFd = s->stopFd = -1;
  if (session_ == s) session_.reset();
}

void DirectoryMonitor::WatchNewFolder(Session& s, const std::string& rel, bool report) {
  const std::string full = s.root + rel;
  const int wd = ::inotify_add_watch(s.inotifyFd, full.c_str(), s.kernelMask);
  if (wd < 0) {
    const int error = errno;
    if (error != ENOENT && error != ENOTDIR && OnError) OnError(*this, WatchErrorText(error, full));
    return;
  }
  s.folders[wd] = rel + "/";
  for (const Entry& e : EntriesOf(full + "/")) {
    if (s.halted || s.owner != this) return;
    const std::string name = rel + "/" + e.name;
    const WatchFilters kind = e.folder ? WatchDirName : WatchFileName;
    if (report && (s.filters & (kind | WatchCreation)) && OnCreated) OnCreated(*this, name);
    if (e.folder && !s.halted && s.owner == this) WatchNewFolder(s, name, report);
  }
}

void DirectoryMonitor::Dispatch(Session& s, const char* data, std::size_t size) {
  std::vector<Event> events = ParseBatch(data, size);
  std::vector<bool> consumed(events.size(), false);
  auto live = [&] { return !s.halted && s.owner == this; };

  for (std::size_t i = 0; i < events.size() && live(); ++i) {
    if (consumed[i]) continue;
    const Event& ev = events[i];
    if (ev.mask & IN_Q_OVERFLOW) continue;
    if (ev.mask & IN_IGNORED) {
      s.folders.erase(ev.wd);
      continue;
    }
    auto folder = s.folders.find(ev.wd);
    if (folder == s.folders.end() || ev.name.empty()) continue;
    const std::string rel = folder->second + ev.name;
    const bool isFolder = (ev.mask & IN_ISDIR) != 0;
    const WatchFilters kind = isFolder ? WatchDirName : WatchFileName;

    if (ev.mask & IN_CREATE) {
      if ((s.filters & (kind | WatchCreation)) && OnCreated) OnCreated(*this, rel);
      if (isFolder && s.subtree && live()) WatchNewFolder(s, rel, true);
    } else if (ev.mask & IN_DELETE) {
      if ((s.filters & kind) && OnDeleted) OnDeleted(*this, rel);
    } else if (ev.mask & IN_MOVED_FROM) {
      std::size_t pair = events.size();
      for (std::size_t j = i + 1; j < events.size() && ev.cookie != 0; ++j)
        if ((events[j].mask & IN_MOVED_TO) && events[j].cookie == ev.cookie && !consumed[j]) {
          pair = j;
          break;
        }
      auto to = pair < events.size() ? s.folders.find(events[pair].wd) : s.folders.end();
      if (to != s.folders.end()) {
        consumed[pair] = true;
        const std::string newRel = to->second + events[pair].name;
        if (isFolder && s.subtree) {
          // The watches stay with the moved folders; only their names change.
          const std::string from = rel + "/";
          for (auto& [wd, name] : s.folders)
            if (name.compare(0, from.size(), from) == 0) name = newRel + "/" + name.substr(from.size());
        }
        if ((s.filters & kind) && OnRenamed) OnRenamed(*this, rel, newRel);
      } else {
        if (isFolder && s.subtree) {
          // Moved out of the tree: what happens there is no longer ours to report.
          const std::string from = rel + "/";
          for (auto it = s.folders.begin(); it != s.folders.end();) {
            if (it->second.compare(0, from.size(), from) == 0) {
              ::inotify_rm_watch(s.inotifyFd, it->first);
              it = s.folders.erase(it);
            } else {
              ++it;
            }
          }
        }
        if ((s.filters & kind) && OnDeleted) OnDeleted(*this, rel);
      }
    } else if (ev.mask & IN_MOVED_TO) {
      if ((s.filters & kind) && OnCreated) OnCreated(*this, rel);
      if (isFolder && s.subtree && live()) WatchNewFolder(s, rel, true);
    } else if (ev.mask & IN_MODIFY) {
      if ((s.filters & (WatchSize | WatchLastWrite)) && OnModified) OnModified(*this, rel);
    } else if (ev.mask & IN_ATTRIB) {
      if ((s.filters & (WatchAttributes | WatchSecurity)) && OnModified) OnModified(*this, rel);
    } else if (ev.mask & IN_ACCESS) {
      if ((s.filters & WatchLastAccess) && OnModified) OnModified(*this, rel);
    }
  }
}

}  // namespace korvane::capture
