// SetID over a large page that holds no marker: every row of the recogniser scans the whole
// text, so this is the worst case of the dispatch. Run with the 1 MB and the 10 MB page side by
// side; the 10 MB time is about ten times the 1 MB time when the scan is linear. The "near
// misses" page is made of marker prefixes, which defeats a search that skips ahead on the
// first byte.
#include <benchmark/benchmark.h>

#include <string>

#include "korvane/analysis/page_session.h"

namespace korvane {
namespace {

std::string PlainPage(std::size_t bytes) {
  const std::string row =
      "<DIV class=item><A href=\"/video/12345\">A title of some length</A>"
      "<SPAN class=time>3:45</SPAN></DIV>\r\n";
  std::string page;
  page.reserve(bytes + row.size());
  while (page.size() < bytes) page += row;
  return page;
}

std::string NearMissPage(std::size_t bytes) {
  const std::string row =
      "onclick=\"return opera <DIV class=\"s-track loadFlashPlayer({ file: document.getElementById("
      "<DIV class=audioSon <DIV class=audioContainerTrac id=\"songLis tracks:[ return {&quot;i .flv\r\n";
  std::string page;
  page.reserve(bytes + row.size());
  while (page.size() < bytes) page += row;
  return page;
}

template <std::string (*Make)(std::size_t)>
void BM_SetIdWithoutMarkers(benchmark::State& state) {
  const std::string text = Make(static_cast<std::size_t>(state.range(0)));
  SimulatedPageSession<> session;
  LinkList& links = session.Links();
  PageAnalysis& analysis = session.Analysis();
  analysis.CurrentPageAddress = "http://kino-live.org/film.html";  // row 1 tests the text too
  for (auto _ : state) {
    analysis.SetID(text);
    benchmark::DoNotOptimize(links.PageLinks.LineCount());
  }
  if (!links.PageLinks.Empty()) state.SkipWithError("the page was meant to match nothing");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_SetIdWithoutMarkers<PlainPage>)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetIdWithoutMarkers<NearMissPage>)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
