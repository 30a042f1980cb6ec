#pragma once
// The probe workers' connections. libcurl keeps connections per easy handle and never shares
// them between threads, so there is one long-lived handle per worker slot, lent to whichever
// worker runs; each keeps its connections (on https one HTTP/2 connection carries every probe,
// since ending a probe early resets only its stream). DNS answers and TLS sessions are shared
// between the handles.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "korvane/transfer/http_client.h"

typedef void CURLSH;

namespace korvane {

class ProbeConnections {
 public:
  ProbeConnections(HttpOptions options, int slots);
  ~ProbeConnections();
  ProbeConnections(const ProbeConnections&) = delete;
  ProbeConnections& operator=(const ProbeConnections&) = delete;

  // A handle lent to one worker until the lease ends.
  class Lease {
   public:
    Lease(ProbeConnections& owner, CurlHandle& handle) : owner_(&owner), handle_(&handle) {}
    Lease(Lease&& other) noexcept : owner_(other.owner_), handle_(other.handle_) { other.owner_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (owner_) owner_->GiveBack(*handle_);
    }
    CurlHandle& Handle() const { return *handle_; }

   private:
    ProbeConnections* owner_;
    CurlHandle* handle_;
  };

  // Waits while every slot is lent (a worker gives its handle back before it reports).
  Lease Borrow();

 private:
  friend class Lease;
  void GiveBack(CurlHandle& handle);

  HttpOptions options_;
  const std::size_t slots_;
  CURLSH* share_ = nullptr;
  std::vector<std::mutex> shareLocks_;  // one per kind of shared data
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<CurlHandle>> handles_;  // made as slots are first needed
  std::vector<CurlHandle*> idle_;
};

}  // namespace korvane
