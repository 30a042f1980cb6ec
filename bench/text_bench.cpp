// Page scanning must stay linear in the page's length: the 1 MB page should take about ten
// times as long as the 100 KB one. Run: korvane_bench --benchmark_filter=Text
#include <benchmark/benchmark.h>

#include <string>

#include "common/text.h"

namespace {

// A service page: audio rows with an address, a title and a duration, between markup filler.
std::string MakePage(std::size_t bytes) {
  std::string page = "<html><body>";
  for (int i = 0; page.size() < bytes; ++i) {
    page += "<DIV class=audioRow><A href=\"http://cdn.test/a/" + std::to_string(i) +
            ".mp3\">Artist &amp;amp; Song " + std::to_string(i) +
            "</A><DIV class=audioTime>3:45</DIV></DIV>\r\n<P>filler text between the rows</P>\r\n";
  }
  return page;
}

void BM_TextAfterOrLoop(benchmark::State& state) {
  const std::string page = MakePage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::string_view rest = korvane::TextAfterOr(page, "<DIV class=audioRow>", ""); !rest.empty();
         rest = korvane::TextAfterOr(rest, "<DIV class=audioRow>", "")) {
      std::string_view address = korvane::TextBeforeOr(korvane::TextAfterOr(rest, "href=\"", ""), "\"", "");
      std::string_view time = korvane::TextBeforeOr(korvane::TextAfterOr(rest, "audioTime>", ""), "<", "");
      found += !address.empty() && korvane::IsDurationText(time);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TextAfterOrLoop)->Arg(100 << 10)->Arg(1 << 20)->Complexity(benchmark::oN);

void BM_ReplaceAll(benchmark::State& state) {
  const std::string page = MakePage(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(korvane::ReplaceAll(page, "&amp;", "&"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceAll)->Arg(100 << 10)->Arg(1 << 20)->Complexity(benchmark::oN);

}  // namespace
