// A VKontakte audio list of 10,000 rows against one of 1,000 rows, analysed through SetID as
// the page timer does: linear work shows as a time ratio of about 10 between the two. The
// 20,000-row page shows the slope past the size where the link store's index leaves the cache.
#include <benchmark/benchmark.h>

#include <string>

#include "korvane/analysis/page_session.h"

namespace {

std::string AudioPage(int rows) {
  std::string page = "<BODY><DIV id=audios><TABLE><TBODY>\r\n";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<TR><TD><IMG onclick=\"return operate(" + n + "," + std::to_string(1000 + i % 900) +
            ",8901234,'" + n +
            "a9f2c0e1',215);\" src=\"images/play.gif\"></TD><TD class=info>"
            "<B id=performer" +
            n + "><A href=\"/search.php?q=Artist" + n + "\">Artist " + n + "</A></B> - <SPAN id=title" + n +
            ">Song number " + n + "</SPAN><DIV class=duration>3:" + std::to_string(10 + i % 50) +
            "</DIV></TD></TR>\r\n";
  }
  page += "</TBODY></TABLE></DIV></BODY>";
  return page;
}

void BM_VkAudioPage(benchmark::State& state) {
  const std::string page = AudioPage(static_cast<int>(state.range(0)));
  korvane::SimulatedPageSession<> session;
  korvane::LinkList& links = session.Links();
  korvane::PageAnalysis& analysis = session.Analysis();
  analysis.CurrentPageAddress = "http://vkontakte.ru/audio.php?id=8901234";
  for (auto _ : state) {
    analysis.SetID(page);
    benchmark::DoNotOptimize(links.PageLinks.RecordCount());
  }
  if (links.PageLinks.RecordCount() != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("not every row became an entry");
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_VkAudioPage)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
