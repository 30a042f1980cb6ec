/*
 * Lends a pool of at most `slots` libcurl easy handles, creating each handle the first time a slot
 * is needed. Every handle is attached to one curl share, which holds the DNS cache and TLS
 * sessions and is guarded by the lock callbacks below. Borrow blocks until a handle is idle or a
 * new one may still be made. A Lease's destructor calls GiveBack, which returns the handle to
 * `idle_` and wakes one waiting borrower.
 */
#include "korvane/transfer/probe_connections.h"

#include <curl/curl.h>

#include <algorithm>

namespace korvane {
namespace {

// The share's locks, one mutex per kind of data it holds.
using ShareLocks = std::vector<std::mutex>;

// libcurl passes the kind of shared data it is about to touch. Each kind indexes its own mutex; a
// kind outside the vector is left unlocked.
void LockShared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  auto& locks = *static_cast<ShareLocks*>(user);
  if (static_cast<std::size_t>(data) < locks.size()) locks[static_cast<std::size_t>(data)].lock();
}

void UnlockShared(CURL*, curl_lock_data data, void* user) {
  auto& locks = *static_cast<ShareLocks*>(user);
  if (static_cast<std::size_t>(data) < locks.size()) locks[static_cast<std::size_t>(data)].unlock();
}

}  // namespace

// Slots are clamped to at least one (0 becomes 1); with zero slots, Borrow would wait forever.
ProbeConnections::ProbeConnections(HttpOptions options, int slots)
    : options_(std::move(options)),
      slots_(static_cast<std::size_t>(std::max(slots, 1))),
      shareLocks_(CURL_LOCK_DATA_LAST) {
  CurlGlobalInit();
  share_ = curl_share_init();
  // If the share cannot be made, handles are built with a null share.
  if (!share_) return;
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, LockShared);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, UnlockShared);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, &shareLocks_);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

ProbeConnections::~ProbeConnections() {
  // The handles leave the share before it goes.
  handles_.clear();
  if (share_) curl_share_cleanup(share_);
}

ProbeConnections::Lease ProbeConnections::Borrow() {
  std::unique_lock lock(mutex_);
  // Wakes once a handle is idle or fewer than `slots_` handles exist.
  returned_.wait(lock, [&] { return !idle_.empty() || handles_.size() < slots_; });
  if (idle_.empty()) {
    handles_.push_back(std::make_unique<CurlHandle>(options_, share_));
    idle_.push_back(handles_.back().get());
  }
  CurlHandle* handle = idle_.back();
  idle_.pop_back();
  return Lease(*this, *handle);
}

void ProbeConnections::GiveBack(CurlHandle& handle) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(&handle);
  }
  // Notified after the lock is released, so the woken borrower can take the mutex at once.
  returned_.notify_one();
}

}  // namespace korvane
