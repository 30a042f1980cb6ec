#pragma once
// Probing the current link list: at most three ProbeBatchJob workers at a time, one batch each,
// results handed back on the UI thread (FinishBatch; the UiThread must queue what workers post) and
// remembered in the probe cache. A worker stops, and its results are dropped, once the list's generation has
// moved on.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ui_thread.h"
#include "korvane/links/probe_cache.h"
#include "korvane/transfer/probe_address.h"
#include "korvane/transfer/probe_connections.h"

namespace korvane {

class LinkList;
class LinkListView;

// What FinishBatch changes; called on the UI thread only.
class ProbeTarget {
 public:
  virtual ~ProbeTarget() = default;
  virtual void ApplyProbeResult(std::size_t position, const std::string& finalAddress,
                                const std::string& size, const std::string& kind) = 0;
  // Puts a finished batch's lines at the front of the probe cache, one by one.
  virtual void RememberProbeResults(std::vector<std::string> cacheLines) = 0;
  // Save the pane's scroll position, render and load the pane, restore the position.
  virtual void RedrawPane() = 0;
};

// The program's target: the link list, its probe cache and the window around them.
class LinkListProbeTarget : public ProbeTarget {
 public:
  LinkListProbeTarget(LinkList& list, LinkListView& view) : list_(list), view_(view) {}
  void ApplyProbeResult(std::size_t position, const std::string& finalAddress, const std::string& size,
                        const std::string& kind) override;
  void RememberProbeResults(std::vector<std::string> cacheLines) override;
  void RedrawPane() override;

 private:
  LinkList& list_;
  LinkListView& view_;
};

struct ProbeSettings {
  ProbeTables tables;
  HttpOptions http;
  int maxThreads = 3;
};

// One batch's worker state. The page list is carried for the batch but not used by the probe.
class ProbeBatchJob {
 public:
  ProbeBatchJob(std::uint32_t generation, std::string key, std::string pageList = {});

  std::uint16_t count = 0;
  std::string addressList;
  std::string pageList;
  std::string key;
  std::vector<std::string> sizes, kinds, finals;  // one entry per probed address
  std::uint32_t generation = 0;

  // The work, on the worker thread. Stops early once stale() holds.
  void Run(const ProbeSettings& settings, const StaleCheck& stale);
  // The same on a handle the worker was lent.
  void Run(CurlHandle& http, const ProbeSettings& settings, const StaleCheck& stale);
};

class Prober {
 public:
  Prober(ProbeTarget& target, ProbeGenerationCounter& generation, UiThread& ui, ProbeSettings settings);
  // Stops the workers and waits for them; results still on their way are dropped.
  ~Prober();
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;

  // The batch forming and starting of a refresh cycle (LinkListView::StartProbing). Batches of
  // an earlier cycle are forgotten.
  void Start(std::vector<std::string> unprobedLinks);

  // UI-thread observers.
  std::vector<std::string> QueuedKeys() const;
  std::vector<std::string> StartedKeys() const;
  std::size_t RunningThreads() const { return threads_.size(); }
  // No batch waiting and no worker running.
  bool Idle() const { return batches_.empty() && threads_.empty(); }

 private:
  struct Batch {
    std::string key;
    bool started = false;
  };
  void StartThread(Batch& batch);
  void FinishBatch(int id, const std::shared_ptr<ProbeBatchJob>& job);

  ProbeTarget& target_;
  ProbeGenerationCounter& generation_;
  UiThread& ui_;
  std::shared_ptr<const ProbeSettings> settings_;
  std::shared_ptr<ProbeConnections> connections_;
  std::vector<std::string> unprobed_;
  std::vector<Batch> batches_;
  std::map<int, std::thread> threads_;
  int nextId_ = 0;
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace korvane
