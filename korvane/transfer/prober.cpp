/*
 * Cuts the unprobed records into batch keys and starts up to maxThreads worker threads. Each
 * worker runs a ProbeBatchJob on a handle borrowed from the shared ProbeConnections and then posts
 * FinishBatch to the UI thread. FinishBatch joins or detaches the worker, drops results whose
 * generation has moved on, applies each result at its list position, stores cache lines, redraws,
 * removes the batch and starts the next unstarted one. `closing_` stops workers when the Prober is
 * destroyed, and the weak copy of `alive_` turns completions posted after that point into no-ops.
 */
#include "korvane/transfer/prober.h"

#include <sys/resource.h>
#include <unistd.h>

#include "common/text.h"
#include "korvane/links/link_list.h"
#include "korvane/transfer/probe_batches.h"

namespace korvane {
namespace {

// Text that is not a whole number reads as 0.
std::size_t NumberOr0(const std::string& s) { return static_cast<std::size_t>(WholeNumber(s).value_or(0)); }

void LowerThisThreadsPriority() {
  // Linux applies a nice value set through the thread id to that thread alone.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

}  // namespace

void LinkListProbeTarget::ApplyProbeResult(std::size_t position, const std::string& finalAddress,
                                           const std::string& size, const std::string& kind) {
  list_.ApplyProbeResult(position, finalAddress, size, kind);
}

void LinkListProbeTarget::RememberProbeResults(std::vector<std::string> cacheLines) {
  list_.Cache().InsertFront(std::move(cacheLines));
}

void LinkListProbeTarget::RedrawPane() {
  // Saving and restoring the scroll position keeps the pane in place across the re-render.
  view_.SavePaneScroll();
  view_.RenderPane();
  view_.RestorePaneScroll();
}

ProbeBatchJob::ProbeBatchJob(std::uint32_t gen, std::string batchKey, std::string pages)
    : pageList(std::move(pages)), key(std::move(batchKey)), generation(gen) {
  // The key has the form "start,count=addresses". The count is the text between the comma and '=',
  // and the address list is everything after '='. A malformed key leaves count at 0, so Run probes
  // nothing.
  auto comma = key.find(',');
  auto eq = key.find('=');
  if (comma != std::string::npos && eq != std::string::npos && eq > comma) {
    count = static_cast<std::uint16_t>(NumberOr0(key.substr(comma + 1, eq - comma - 1)));
    addressList = key.substr(eq + 1);
  }
}

void ProbeBatchJob::Run(const ProbeSettings& settings, const StaleCheck& stale) {
  CurlHandle http(settings.http);
  Run(http, settings, stale);
}

void ProbeBatchJob::Run(CurlHandle& http, const ProbeSettings& settings, const StaleCheck& stale) {
  // A stale job, or a handle that failed to set up, returns no results, so FinishBatch applies
  // nothing for the batch.
  if (stale() || !http.ok()) return;
  std::string_view list = addressList;
  for (int k = 0; k < count; ++k) {
    auto sep = list.find(FieldSeparator);
    std::string address(list.substr(0, sep));
    // With no separator left, the rest of the list is the last address and the list becomes empty.
    list = sep == std::string_view::npos ? std::string_view() : list.substr(sep + FieldSeparator.size());
    std::optional<ProbeOutcome> out;
    try {
      out = ProbeAddress(http, address, settings.tables, stale);
      // An empty outcome ends the batch and keeps only the results gathered so far.
      if (!out) return;
    } catch (const std::exception&) {
      // One address's failure must not shift the results of the next ones.
      out = ProbeOutcome{std::string(UnknownSize), "-", address};
    }
    // The three vectors grow together, so index k in each describes address k.
    sizes.push_back(out->size);
    kinds.push_back(out->kind);
    finals.push_back(out->finalAddress);
  }
}

Prober::Prober(ProbeTarget& target, ProbeGenerationCounter& generation, UiThread& ui, ProbeSettings settings)
    : target_(target),
      generation_(generation),
      ui_(ui),
      settings_(std::make_shared<const ProbeSettings>(std::move(settings))),
      connections_(std::make_shared<ProbeConnections>(settings_->http, settings_->maxThreads)) {}

Prober::~Prober() {
  closing_->store(true);
  for (auto& [id, t] : threads_)
    if (t.joinable()) t.join();
}

void Prober::Start(std::vector<std::string> unprobedLinks) {
  unprobed_ = std::move(unprobedLinks);
  batches_.clear();
  for (auto& key : FormBatchKeys(unprobed_)) batches_.push_back({std::move(key), false});
  // Seven records form four batches; three start now, and the fourth waits for a completion.
  const std::size_t first =
      std::min<std::size_t>(batches_.size(), static_cast<std::size_t>(settings_->maxThreads));
  for (std::size_t i = 0; i < first; ++i) StartThread(batches_[i]);
}

void Prober::StartThread(Batch& batch) {
  // The job records the generation current at its start; the stale check compares against that
  // value.
  auto job = std::make_shared<ProbeBatchJob>(generation_.load(), batch.key);
  const int id = nextId_++;
  batch.started = true;
  try {
    auto settings = settings_;
    auto closing = closing_;
    auto connections = connections_;
    // A weak pointer, so a posted completion can tell whether this Prober still exists.
    std::weak_ptr<int> alive = alive_;
    ProbeGenerationCounter* generation = &generation_;
    UiThread* ui = &ui_;
    // The worker holds its own copies of the shared pointers, so what it uses stays alive for as
    // long as the thread runs.
    threads_[id] = std::thread([=, this] {
      LowerThisThreadsPriority();
      StaleCheck stale = [&] { return closing->load() || generation->load() != job->generation; };
      try {
        // Given back before the report, so the batch that report starts finds a free handle.
        ProbeConnections::Lease http = connections->Borrow();
        job->Run(http.Handle(), *settings, stale);
      } catch (...) {
      }
      // On close, nothing is posted; the destructor joins the thread instead.
      if (closing->load()) return;
      ui->Post([alive, id, job, this] {
        if (alive.lock()) FinishBatch(id, job);
      });
    });
  } catch (const std::exception&) {
    // A thread that cannot start leaves its batch for the next completion to start.
    threads_.erase(id);
    batch.started = false;
  }
}

void Prober::FinishBatch(int id, const std::shared_ptr<ProbeBatchJob>& job) {
  if (auto it = threads_.find(id); it != threads_.end()) {
    // The worker posted this as its last step; it is about to end.
    if (it->second.get_id() == std::this_thread::get_id())
      it->second.detach();
    else if (it->second.joinable())
      it->second.join();
    threads_.erase(it);
  }
  // The thread entry is erased before this check, so a dropped batch still lets Idle become true.
  if (job->generation != generation_.load() || batches_.empty()) return;

  if (auto key = ParseBatchKey(job->key)) {
    std::vector<std::string> lines;
    // k is bounded by the number of results as well as the count, because a batch that stops early
    // returns fewer results.
    for (std::size_t k = 0; k < key->count && k < job->sizes.size(); ++k) {
      const std::size_t record = key->start + k;
      if ((record + 1) * LinkFieldCount > unprobed_.size()) break;
      // UnprobedLinks carries each record's position in PageLinks in its Size line.
      const std::size_t position = NumberOr0(unprobed_[FieldLine(record, LinkField::Size)]);
      const std::string& oldAddress = unprobed_[FieldLine(record, LinkField::Address)];
      const std::string& size = job->sizes[k];
      const std::string& finalAddress = job->finals[k];
      const std::string& kind = job->kinds[k];
      target_.ApplyProbeResult(position, finalAddress, size, kind);
      std::string line = oldAddress;
      // A cache line is the old address, then the final address (the old address when the final is
      // "-"), the size and the kind, each preceded by the separator.
      for (const std::string* field : {finalAddress == "-" ? &oldAddress : &finalAddress, &size, &kind}) {
        line += FieldSeparator;
        line += *field;
      }
      lines.push_back(std::move(line));
    }
    target_.RememberProbeResults(std::move(lines));
  }

  // Keys contain their start, so at most one batch matches. The pane is redrawn once per finished
  // batch, and the first unstarted batch takes the freed slot.
  for (auto it = batches_.begin(); it != batches_.end(); ++it) {
    if (it->key != job->key) continue;
    target_.RedrawPane();
    batches_.erase(it);
    for (auto& b : batches_)
      if (!b.started) {
        StartThread(b);
        break;
      }
    break;
  }
}

std::vector<std::string> Prober::QueuedKeys() const {
  std::vector<std::string> out;
  for (const auto& b : batches_) out.push_back(b.key);
  return out;
}

std::vector<std::string> Prober::StartedKeys() const {
  std::vector<std::string> out;
  for (const auto& b : batches_)
    if (b.started) out.push_back(b.key);
  return out;
}

}  // namespace korvane
