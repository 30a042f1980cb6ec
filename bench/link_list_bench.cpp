// Adding a link costs the same however long the list is (the duplicate test is an index lookup,
// front inserts go into a deque): 10,000 records should take about ten times as long as 1,000.
// Run: korvane_bench --benchmark_filter=Link
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korvane/links/link_list.h"

namespace {

std::vector<std::string> Addresses(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("http://cdn.test/video/" + std::to_string(i) + ".flv");
  return out;
}

void AddAll(benchmark::State& state, bool append) {
  const std::vector<std::string> addresses = Addresses(static_cast<int>(state.range(0)));
  korvane::ProbeCache cache;
  korvane::ProbeGenerationCounter generation{1};
  korvane::LinkListView view;
  for (auto _ : state) {
    korvane::LinkList list(cache, generation, view);
    for (const auto& a : addresses)
      list.AddMediaLink("Clip", "", a, "3:45", "", "http://page.test/", "-", "flv", append);
    benchmark::DoNotOptimize(list.PageLinks.LineCount());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_AddMediaLinkAppend(benchmark::State& state) { AddAll(state, true); }
void BM_AddMediaLinkFront(benchmark::State& state) { AddAll(state, false); }
BENCHMARK(BM_AddMediaLinkAppend)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);
BENCHMARK(BM_AddMediaLinkFront)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// One refresh cycle over a filled list: cache lookup, display rows, identical-row removal.
void BM_RefreshCycle(benchmark::State& state) {
  const std::vector<std::string> addresses = Addresses(static_cast<int>(state.range(0)));
  korvane::ProbeCache cache;
  for (std::size_t i = 0; i < 500; ++i)
    cache.InsertFront(korvane::ProbeCacheLine(addresses[i * 2], "-", "100", "flv"));
  korvane::ProbeGenerationCounter generation{1};
  korvane::LinkListView view;
  korvane::LinkList list(cache, generation, view);
  for (const auto& a : addresses)
    list.AddMediaLink("Clip", "", a, "3:45", "", "http://page.test/", "-", "flv", true);
  for (auto _ : state) {
    list.ProbedSnapshot.clear();  // so that every call rebuilds
    list.UpdateMemo(korvane::LinkListState::Filled);
    list.RemoveIdenticalRows(list.Rule);
    benchmark::DoNotOptimize(list.ShownLinks.size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RefreshCycle)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace
