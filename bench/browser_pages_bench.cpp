// The list pages read through the page's browser (VPleer, SoundCloud, Jamendo, Karakort,
// Realmusic) analysed from their document-complete at 10,000 and 100,000 rows, and the
// Yandex.Music track store over a full cashN.ini at 1,000 and 10,000 tracks: linear work shows as
// a time ratio of about 10. Smaller lists fit in the processor's caches and make the ratio look
// worse than the work is, so the list pages start at 10,000 rows; where fresh memory is dear (a
// virtual machine that pays for every page fault) the 100,000-row times still grow faster than
// the work, which an instruction count (callgrind) of one analysis shows growing 10 times.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "korvane/analysis/extractors/yandex_tracks.h"
#include "korvane/analysis/page_session.h"

namespace {

std::string VPleerBody(int rows) {
  std::string page = "<UL>";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<LI id=audio" + n + "><A onclick=\"play('/download/" + n +
            ".mp3')\" href=\"/l?x=1&amp;a=Artist" + n +
            "&amp;s=Song\">&#9654;</A><SPAN class=time>3:45</SPAN></LI>\r\n";
  }
  return page + "</UL>";
}

std::string SoundCloudSource(int rows) {
  std::string page = "<script>";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "bufferTracks.push({\"uid\":\"u" + n + "\",\"title\":\"My_Track\\u0021 " + n +
            "\",\"token\":\"t" + n + "\"});\n";
  }
  return page + "</script>";
}

std::string JamendoBody(int rows) {
  std::string page = "<A class=g_artist_name title=\"\" href=\"/a\">Band</A>";
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<TD class=title_tracks><A onclick=\"play('track', " + n + ")\">Track " + n +
            "</A></TD><TD class=duration>2:10</TD>\r\n";
  }
  return page;
}

std::string KarakortSource(int rows) {
  std::string page;
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<td width=\"561\"><b>I:</b><font size=\"2\">Artist " + n +
            "</font><br><b>S:</b>Song<br><b>T:</b> 3:10 <br>"
            "<a href=\"files/" +
            n + ".mp3\">get</a></td>\n";
  }
  return page + "<td width=\"561\"></td>";
}

std::string RealmusicSource(int rows) {
  std::string page;
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<li><span>- <a href=\"/songs/" + n + "/\">Song " + n + "</a></span></li>\n";
  }
  return page;
}

// Hostile pages that no real service sends: rows hold the row marker and none of the markers
// their fields are cut at, so a plain search for each would run to the page's end on every row.
std::string JamendoBareBody(int rows) {
  std::string page;
  for (int i = 0; i < rows; ++i) page += "<TD class=title_tracks>x</TD>\r\n";
  return page;
}

std::string KarakortBareSource(int rows) {
  std::string page;
  for (int i = 0; i < rows; ++i) page += "<td width=\"561\"><br><br></td>\n";
  return page;
}

void Analyse(benchmark::State& state, const char* address, bool body,
             const std::function<std::string(int)>& make) {
  const std::string text = make(static_cast<int>(state.range(0)));
  std::size_t entries = 0;
  for (auto _ : state) {
    korvane::SimulatedPageSession<> session;
    korvane::GivenPageTexts& texts = session.Given();
    (body ? texts.body : texts.source) = text;
    session.Analysis().CurrentPageAddress = address;
    session.Analysis().DocumentComplete(true);
    entries = session.Links().PageLinks.RecordCount();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_VPleer(benchmark::State& s) { Analyse(s, "http://vpleer.ru/m/", true, VPleerBody); }
void BM_SoundCloud(benchmark::State& s) { Analyse(s, "http://soundcloud.com/b", false, SoundCloudSource); }
void BM_Jamendo(benchmark::State& s) { Analyse(s, "http://www.jamendo.com/al/1", true, JamendoBody); }
void BM_Karakort(benchmark::State& s) { Analyse(s, "http://www.karakort.ru/m", false, KarakortSource); }
void BM_Realmusic(benchmark::State& s) { Analyse(s, "http://realmusic.ru/b/1", false, RealmusicSource); }
BENCHMARK(BM_VPleer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SoundCloud)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Jamendo)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Karakort)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_JamendoBare(benchmark::State& s) { Analyse(s, "http://www.jamendo.com/al/1", true, JamendoBareBody); }
void BM_KarakortBare(benchmark::State& s) {
  Analyse(s, "http://www.karakort.ru/m", false, KarakortBareSource);
}
BENCHMARK(BM_JamendoBare)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_KarakortBare)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Realmusic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Storing a page of tracks into a cashN.ini that is at its limit: merging is linear in the file
// and the page.
void BM_StoreYandexTracks(benchmark::State& state) {
  const int tracks = static_cast<int>(state.range(0));
  std::string page = "tracks:[";
  for (int i = 0; i < tracks; ++i)
    page += "{\"id\":\"" + std::to_string(1000000 + i) +
            "\",\"artist\":\"A\",\"title\":\"T\",\"album_id\":\"1\","
            "\"duration\":\"200\"},";
  page += "]";
  const auto parsed = korvane::ParseYandexTracks(page);
  std::vector<std::string> full;
  for (int i = 0; i < 400; ++i) {
    full.push_back("[" + std::to_string(i) + "]");
    full.push_back("id=a@@#$%^&*(t@@#$%^&*(1");
  }
  for (auto _ : state) {
    auto merged = korvane::MergeCashLines(full, parsed);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_StoreYandexTracks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
