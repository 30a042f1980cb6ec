/*
 * Copies media files that appear in a watched cache folder into the chosen destination as they
 * grow, then renames each finished copy after the listed link whose size equals the copy's size.
 * Every monitor event goes to CacheChanged, which first rereads the shared owner and stops the
 * monitor when another window holds it, then sniffs the file's type and brings the copy up with
 * BringUp. A copy that cannot be finished or named yet becomes the followed pair, which the Follow
 * timer revisits. A renamed copy leaves its cache-named path in pendingDeletes_ for the one-shot
 * Cleanup timer, and KeepAlive only restarts a stopped monitor while captureOn_ holds.
 */
#include "korvane/capture/traffic_capture.h"

#include <unistd.h>

#include <exception>

#include "cachesearch/save_names.h"
#include "common/files.h"
#include "common/text.h"
#include "korvane/capture/capture_files.h"

namespace korvane::capture {
namespace {

// The semicolons make a lookup of ";mp3;" match only a whole type, so a type such as "mp" never
// matches inside "mp4".
constexpr std::string_view kCaptureTypes = ";flv;mp4;mp3;3gp;avi;wma;wmv;";

bool IsCaptureType(std::string_view type) {
  // Sniffing that failed leaves the type empty; that case is rejected before the lookup is built.
  return !type.empty() && Contains(kCaptureTypes, ";" + std::string(type) + ";");
}

// Cuts the name part off the end, so the folder keeps its trailing separator and FolderOf(copy) +
// name stays in the copy's folder.
std::string FolderOf(const std::string& path) { return path.substr(0, path.size() - NamePart(path).size()); }

}  // namespace

std::int64_t CaptureOwnerId(pid_t process, int windowNumber) {
  // Each process gets a block of 65536 ids, so window numbers below 65536 cannot collide across
  // processes; process 4242 with window 1 gives 278003712 + 1 = 278003713.
  return static_cast<std::int64_t>(process) * 65536 + windowNumber;
}

// Follow and Cleanup both use 2000 ms; only KeepAlive waits 5000 ms.
int IntervalMs(CaptureTimer timer) { return timer == CaptureTimer::KeepAlive ? 5000 : 2000; }

// Only configures the monitor: it neither starts watching nor touches the owner store, so capture
// begins only through SetCacheFolder and SetDestination.
TrafficCapture::TrafficCapture(UiThread& ui, CaptureTimers& timers, CaptureOwnerStore owner,
                               cachesearch::SignatureList signatures, std::int64_t windowId,
                               std::function<std::vector<CaptureLink>()> links, CaptureReport& report)
    : timers_(timers),
      owner_(std::move(owner)),
      signatures_(std::move(signatures)),
      windowId_(windowId),
      links_(std::move(links)),
      report_(report),
      monitor_(ui) {
  monitor_.WatchSubtree = true;
  // Size changes count as well as creation, so a file that only grows still delivers events.
  monitor_.Filters = WatchSize | WatchCreation;
  // Creation, deletion and modification all share one handler; CacheChanged decides from the
  // file's current state what to do, and a deleted file simply fails to sniff.
  auto changed = [this](DirectoryMonitor&, const std::string& name) { CacheChanged(name); };
  monitor_.OnCreated = changed;
  monitor_.OnDeleted = changed;
  monitor_.OnModified = changed;
  monitor_.OnError = [this](DirectoryMonitor&, const std::string& message) { report_.Failed(message); };
}

TrafficCapture::~TrafficCapture() {
  // The change callbacks hold this; clearing them before Stop keeps anything still queued from
  // reaching CacheChanged while the object is being destroyed.
  monitor_.OnCreated = monitor_.OnDeleted = monitor_.OnModified = nullptr;
  monitor_.Stop();
}

std::int64_t TrafficCapture::StoredOwner() const { return owner_.read(); }

void TrafficCapture::StoreOwner(std::int64_t owner) {
  // A failed write is only reported; the caller carries on as though the owner were stored.
  if (!owner_.write(owner)) report_.Failed("cannot write " + owner_.place);
}

bool TrafficCapture::PrepareStart() {
  const std::int64_t owner = StoredOwner();
  // 0 means nobody owns the capture and windowId_ means this window; in both cases no question is
  // needed and the monitor keeps its state.
  if (owner == windowId_ || owner == 0) return false;
  // Stopped before the user is asked, so this window copies nothing while another window still
  // owns the capture.
  monitor_.Stop();
  return true;
}

void TrafficCapture::TakeOwnership() {
  StoreOwner(windowId_);
}

Result<void> TrafficCapture::SetCacheFolder(const std::string& folder) { return monitor_.SetPath(folder); }

Result<void> TrafficCapture::SetDestination(const std::string& folder) {
  destination_ = folder;
  while (destination_.size() > 1 && destination_.back() == '/') destination_.pop_back();
  Result<void> started;
  if (destination_.empty())
    monitor_.Stop();
  else
    started = monitor_.Start();
  // captureOn_ needs both a successful start and an active monitor; an empty destination stops the
  // monitor first, so capture turns off and KeepAlive stops.
  captureOn_ = started && monitor_.Active();
  if (captureOn_)
    timers_.Start(CaptureTimer::KeepAlive);
  else
    timers_.Stop(CaptureTimer::KeepAlive);
  return started;
}

void TrafficCapture::StopCapture() {
  destination_.clear();
  // Writes 0 without checking who owns the capture, unlike WindowClosing; the Follow and Cleanup
  // timers are not stopped here.
  StoreOwner(0);
  monitor_.Stop();
  captureOn_ = false;
  timers_.Stop(CaptureTimer::KeepAlive);
}

void TrafficCapture::RestartMonitor() {
  // Always stops first; a start failure is only reported, and KeepAlive will try again on its next
  // firing while captureOn_ holds.
  monitor_.Stop();
  // Without a folder to copy into there is nothing a change could do.
  if (destination_.empty() || monitor_.Path().empty()) return;
  if (auto started = monitor_.Start(); !started) report_.Failed(started.error());
}

// Runs the monitor only while this window owns the capture. A monitor that is already running
// keeps running: stopped and started again, it loses what the engine writes meanwhile, and a
// list refresh comes exactly while a page's media downloads (a whole song fit in that gap).
void TrafficCapture::ReevaluateMonitor() {
  // The owner is read afresh from the shared store, so a takeover by another window is seen here
  // even without a monitor event.
  if (StoredOwner() != windowId_) {
    monitor_.Stop();
    return;
  }
  if (!monitor_.Active()) RestartMonitor();
}

void TrafficCapture::WindowClosing() {
  monitor_.Stop();
  // Only this window's own id is reset, so closing a window that lost the capture leaves the other
  // window's id in place; the write result is not checked here.
  if (StoredOwner() == windowId_) owner_.write(0);
}

void TrafficCapture::TimerFired(CaptureTimer timer) {
  // Exceptions from copying or renaming become reports, so none escapes into whatever fired the
  // timer.
  try {
    switch (timer) {
      case CaptureTimer::Cleanup:
        Cleanup();
        break;
      case CaptureTimer::Follow:
        Follow();
        break;
      case CaptureTimer::KeepAlive:
        // Brings back a monitor that an event stopped (another window took over); a running one
        // is left alone for the reason above.
        if (captureOn_ && !monitor_.Active()) RestartMonitor();
        break;
    }
  } catch (const std::exception& e) {
    report_.Failed(e.what());
  }
}

bool TrafficCapture::MoveAside(const std::string& copy) {
  const std::string ext = cachesearch::FileExtension(NamePart(copy));
  // The extension is split off and handed on separately, so "clip.flv" goes to the first free
  // numbered name such as "clip (2).flv", as the tests show.
  const std::string target = UniqueFileName(std::string_view(copy).substr(0, copy.size() - ext.size()), ext);
  // MoveWithoutReplacing keeps any file already at the target; on failure the copy stays put and
  // BringUp turns the false into Abandon.
  if (!MoveWithoutReplacing(copy, target)) {
    report_.Failed("cannot move " + copy + " aside");
    return false;
  }
  report_.MovedAside(copy, target);
  return true;
}

TrafficCapture::Outcome TrafficCapture::BringUp(const std::string& source, const std::string& copy,
                                                bool leaveLonger) {
  // The outcome decides the caller's next step: Complete lets it try the rename, Failed keeps the
  // pair followed for another try, and Abandon means the old copy could not be moved aside, so the
  // pair is dropped.
  switch (CompareCopy(source, copy)) {
    case CopyState::Overhang:
      // The entry's end records had been taken for body while it was written.
      return CutToBody(source, copy) ? Outcome::Complete : Outcome::Failed;
    case CopyState::Different:
      // Only Follow passes leaveLonger: there a copy longer than the body is left alone as Failed,
      // while a change event moves it aside.
      if (leaveLonger && FileSize(copy, -1) > BodySize(source)) return Outcome::Failed;
      if (!MoveAside(copy)) return Outcome::Abandon;
      break;
    case CopyState::Missing:
    case CopyState::Prefix:
      break;
  }
  std::int64_t bytes = 0;
  const bool ok = AppendNewBytes(source, copy, bytes);
  // Bytes are reported even when the append fails, so partial progress still shows.
  if (bytes > 0) report_.Copied(source, copy, bytes);
  // Failure is reported only while the copy is still shorter than the body; a copy that has
  // already reached the body size stays silent.
  if (!ok && FileSize(copy, -1) < BodySize(source)) report_.Failed("cannot copy " + source + " to " + copy);
  return ok ? Outcome::Complete : Outcome::Failed;
}

void TrafficCapture::CacheChanged(const std::string& reported) {
  try {
    const std::int64_t owner = StoredOwner();
    if (owner != windowId_) {
      // Another window took the capture over; this stop completes after this handler.
      monitor_.Stop();
      report_.StoppedForOwner(owner);
      return;
    }
    // A capture that was stopped or never given a folder ignores events, though the owner check
    // above still runs.
    if (destination_.empty()) return;
    const std::string name(Trimmed(reported));
    // The trimmed relative name is joined to the monitor path directly, so that path must end in a
    // separator, as the tests' "cache/" does.
    const std::string source = monitor_.Path() + name;
    std::string type;
    // -1 marks an unknown size, so the empty-file branch below is taken only when sniffing really
    // found 0 bytes.
    std::int64_t sniffedSize = -1;
    try {
      auto sniffed =
          cachesearch::SniffFileTypeAndSize(source, signatures_, cachesearch::SignatureFlavour::Korvane);
      type = sniffed.type;
      sniffedSize = sniffed.size;
    } catch (const std::exception&) {
      // Gone, unreadable or a broken signature line: not media.
    }
    // The copy is named after the name part alone, without any subfolder that the monitor
    // reported.
    const std::string copy = destination_ + "/" + std::string(NamePart(name));

    if (IsCaptureType(type)) {
      const Outcome outcome = BringUp(source, copy, false);
      // Abandon drops the follow only when it was this same pair; any other followed file stays
      // followed.
      if (outcome == Outcome::Abandon) {
        if (followedSource_ == source && followedCopy_ == copy) StopFollowing();
        return;
      }
      // A copy that was not brought up (Failed) is not offered for renaming; it is followed
      // instead.
      const bool renamed = outcome == Outcome::Complete && RenameAfterLink(source, copy, FileSize(copy, -1));
      if (renamed) {
        if (followedSource_ == source && followedCopy_ == copy) StopFollowing();
        return;
      }
      // Once this copy has failed to rename more than kRenameRetries times, new events no longer
      // follow it, so it keeps its cache name.
      if (renameFailedCopy_ == copy && renameFailures_ > kRenameRetries) return;
      FollowPair(source, copy);
    } else if (sniffedSize == 0) {
      // Just created: an older copy of that name is kept apart from what comes now.
      const std::string ext = cachesearch::FileExtension(NamePart(name));
      // For example, "clip.flv" created anew and empty moves an older "clip.flv" copy to "clip
      // (2).flv"; a name without an extension, such as "f_0", never takes this branch.
      if (!ext.empty() && IsCaptureType(ext.substr(1)) && PathExists(copy)) MoveAside(copy);
    }
  } catch (const std::exception& e) {
    report_.Failed(e.what());
  }
}

void TrafficCapture::FollowPair(const std::string& source, const std::string& copy) {
  // Repeating the current pair does not restart the timer, so a steady stream of events cannot
  // keep postponing its next firing.
  if (source == followedSource_ && copy == followedCopy_) return;
  followedSource_ = source;
  followedCopy_ = copy;
  timers_.Start(CaptureTimer::Follow);
}

void TrafficCapture::StopFollowing() {
  followedSource_.clear();
  followedCopy_.clear();
  timers_.Stop(CaptureTimer::Follow);
}

bool TrafficCapture::RenameAfterLink(const std::string& source, const std::string& copy, std::int64_t size) {
  // A negative size cannot match any link, so the method ends at once.
  if (size < 0) return false;
  const std::vector<CaptureLink> links = links_();
  const std::string sizeText = std::to_string(size);
  const CaptureLink* link = nullptr;
  // Scans from the last row, so when several links share the size the lowest one in the list wins;
  // sizes are compared as trimmed decimal text.
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    if (Trimmed(it->size) == sizeText) {
      link = &*it;
      break;
    }
  if (!link) return false;
  // An empty source (the cache file is gone) or a source equal to the copy (the retry pair set
  // below) skips mending and renames what is already there.
  if (!source.empty() && source != copy) {
    std::int64_t bytes = 0;
    const bool mended = MendCopy(source, copy, bytes);
    if (bytes > 0) report_.Copied(source, copy, bytes);
    // Still being written, or grown meanwhile: the follow timer comes back to it.
    if (!mended || FileSize(copy, -1) != size) return false;
  }

  // The copy stays in the folder it was copied into, also after capture was switched off.
  const std::string name =
      LinkFileName(cachesearch::CleanFileName(link->paneText), Trimmed(link->info), Trimmed(link->kind));
  std::string target = FolderOf(copy) + name;
  // A copy that already carries its link name counts as renamed.
  if (target == copy) return true;
  bool renamed = MoveWithoutReplacing(copy, target);
  // A failed move with an existing target is a name clash; any other failure falls through to the
  // retry count.
  if (!renamed && PathExists(target)) {
    if (SameContent(copy, target)) {
      // Copied again after its rename (late records of the entry): the named file has it all.
      renamed = ::unlink(copy.c_str()) == 0;
      if (renamed) report_.Deleted(copy);
      if (renamed) {
        renameFailures_ = 0;
        return true;
      }
    } else {
      const std::string ext = cachesearch::FileExtension(name);
      // Numbered like MoveAside: when "Clip.flv" is taken, the target becomes "Clip (2).flv".
      target = UniqueFileName(std::string_view(target).substr(0, target.size() - ext.size()), ext);
      renamed = MoveWithoutReplacing(copy, target);
    }
  }
  if (renamed) {
    report_.Renamed(copy, target);
    // The old cache name is queued because a later event of the same entry can copy it there
    // again; Cleanup removes that copy 2 s later.
    pendingDeletes_.push_back(copy);
    timers_.Start(CaptureTimer::Cleanup);
    renameFailures_ = 0;
    renameFailedCopy_.clear();
    return true;
  }
  // Retried by the follow timer for a while; then the complete copy keeps its cache name.
  if (renameFailedCopy_ != copy) {
    renameFailedCopy_ = copy;
    renameFailures_ = 0;
  }
  // With kRenameRetries at 30 and Follow at 2 s, a copy is tried for about a minute before it
  // keeps its cache name.
  if (++renameFailures_ > kRenameRetries) {
    report_.Failed("cannot rename " + copy + " to " + target);
    StopFollowing();
    return false;
  }
  followedSource_ = copy;
  // Source and copy both become the copy, so the retries no longer depend on the cache file, and
  // RenameAfterLink skips the mend for this pair.
  followedCopy_ = copy;
  timers_.Start(CaptureTimer::Follow);
  return false;
}

void TrafficCapture::Follow() {
  // Copied first, because StopFollowing and RenameAfterLink can change the members during this
  // call.
  const std::string source = followedSource_, copy = followedCopy_;
  if (source.empty()) {
    timers_.Stop(CaptureTimer::Follow);
    return;
  }
  const bool sourceThere = PathExists(source), copyThere = PathExists(copy);
  if (sourceThere) {
    const Outcome outcome = BringUp(source, copy, true);
    if (outcome == Outcome::Abandon) {
      StopFollowing();
      return;
    }
    if (outcome == Outcome::Complete && RenameAfterLink(source, copy, FileSize(copy, -1))) StopFollowing();
  } else if (copyThere) {
    // The cache file is gone, so one last rename is tried with an empty source, and following ends
    // whether or not it succeeds.
    RenameAfterLink({}, copy, FileSize(copy, -1));
    StopFollowing();
  }
}

void TrafficCapture::Cleanup() {
  // Stopped at once, so each Start gives a single Cleanup run even though the timers repeat.
  timers_.Stop(CaptureTimer::Cleanup);
  // Only the first three queued paths are tried; the rest are dropped without being deleted.
  if (pendingDeletes_.size() > 3) pendingDeletes_.resize(3);
  std::vector<std::string> kept;
  for (const std::string& line : pendingDeletes_) {
    const std::string path(Trimmed(line));
    if (path.empty() || !PathExists(path)) continue;
    if (::unlink(path.c_str()) == 0)
      report_.Deleted(path);
    else
      kept.push_back(path);
  }
  // Paths that could not be removed stay queued, but the timer is not restarted, so they are tried
  // again only after a later rename starts Cleanup.
  pendingDeletes_ = std::move(kept);
}

}  // namespace korvane::capture
