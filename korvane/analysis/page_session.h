#pragma once
// One page's analysis with everything it works with: the probe cache and its generation, the
// link list, the page texts, the clock, the secondary documents and the analysis itself, wired
// once for the window, korvane-cli, the tests, the fuzz target and the benchmarks.
#include <memory>
#include <string>

#include "korvane/analysis/given_page_texts.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/page_seams.h"
#include "korvane/analysis/service.h"
#include "korvane/analysis/sim_clock.h"
#include "korvane/links/link_list.h"
#include "korvane/links/probe_cache.h"

namespace korvane {

class PageSession {
 public:
  struct Options {
    const ServiceTables* services = nullptr;  // nullptr: BuiltInServiceTables()
    std::uint32_t firstGeneration = 0;
  };

  // pane: the links pane the list renders into and whose scroll the site timers keep; it must
  // outlive the session.
  PageSession(std::unique_ptr<PageTexts> texts, std::unique_ptr<Timers> clock,
              std::unique_ptr<SecondaryDocuments> secondary, LinkListView& pane, Options options);
  // With a pane that shows nothing.
  PageSession(std::unique_ptr<PageTexts> texts, std::unique_ptr<Timers> clock,
              std::unique_ptr<SecondaryDocuments> secondary, Options options);
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // The page a window (or the command) starts on: the browser's location and the one the
  // command-state handler last saw.
  void Open(const std::string& address);
  // Where the extractors keep their files (cashN.ini): one folder for both.
  void KeepFilesIn(const std::string& folder);

  ProbeCache& Cache() { return cache_; }
  const ProbeCache& Cache() const { return cache_; }
  ProbeGenerationCounter& Generation() { return generation_; }
  LinkList& Links() { return links_; }
  const LinkList& Links() const { return links_; }
  PageTexts& Texts() { return *texts_; }
  Timers& Clock() { return *clock_; }
  SecondaryDocuments& Secondary() { return *secondary_; }
  PageAnalysis& Analysis() { return analysis_; }
  const PageAnalysis& Analysis() const { return analysis_; }

 private:
  LinkListView silentPane_;
  ProbeCache cache_;
  ProbeGenerationCounter generation_;
  std::unique_ptr<PageTexts> texts_;
  std::unique_ptr<Timers> clock_;
  std::unique_ptr<SecondaryDocuments> secondary_;
  LinkList links_;
  PageAnalysis analysis_;
};

// Secondary documents nobody loads.
class UnloadedSecondaryDocuments : public SecondaryDocuments {
 public:
  void Request(const SecondaryDocument&, const std::string&) override {}
};

// A session over given page texts and the simulated clock, with the seams at their own types.
template <typename SecondaryKind = UnloadedSecondaryDocuments>
class SimulatedPageSession : public PageSession {
 public:
  explicit SimulatedPageSession(LinkListView& pane, Options options = {})
      : PageSession(std::make_unique<GivenPageTexts>(), std::make_unique<SimClock>(),
                    std::make_unique<SecondaryKind>(), pane, options) {}
  explicit SimulatedPageSession(Options options = {})
      : PageSession(std::make_unique<GivenPageTexts>(), std::make_unique<SimClock>(),
                    std::make_unique<SecondaryKind>(), options) {}

  GivenPageTexts& Given() { return static_cast<GivenPageTexts&>(Texts()); }
  SimClock& Simulated() { return static_cast<SimClock&>(Clock()); }
  SecondaryKind& Requests() { return static_cast<SecondaryKind&>(Secondary()); }
};

}  // namespace korvane
