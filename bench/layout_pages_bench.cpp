// The row-list layouts (audioSong, audioContainerTrack, Weborama, Buffa, Vimeo) analysed
// through SetID at 1,000 and 10,000 rows: linear work shows as a time ratio of about 10.
// The "bare" pages repeat only the row marker, so no row holds the markers its fields are cut
// at: a plain search for each of them would run to the page's end on every row. They show that
// such a page, which no real service sends, still costs linear time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "korvane/analysis/page_session.h"

namespace {

// Each row is one audioSong DIV carrying title and url attributes, then an audioTime DIV; the
// seconds come from 10 + i % 50, so they stay within 10..59 and row 7 reads 3:17.
std::string AudioSongPage(std::int64_t rows) {
  std::string page = "<BODY><DIV id=audios>";
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<DIV class=audioSong title=\"Artist " + n + " - Song\" url=\"http://cs1.audio.test/" + n +
            ".mp3\"><A href=\"#\">play</A></DIV><DIV class=audioTime>3:" + std::to_string(10 + i % 50) +
            "</DIV>\r\n";
  }
  return page + "</DIV></BODY>";
}

// Each row is an audioContainerTrack DIV: a link with the title, then a flash OBJECT whose
// flashvars value holds the file address and time=215000.
std::string AudioContainerPage(std::int64_t rows) {
  std::string page = "<BODY>";
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page +=
        "<DIV class=audioContainerTrack><A href=\"/a?id=" + n + "\">Song " + n +
        "</A><OBJECT type=application/x-shockwave-flash><PARAM name=\"flashvars\" value=\"uid=1;file=http://"
        "files.test/" +
        n + ".mp3;time=215000&amp;a=0\"></OBJECT></DIV>\r\n";
  }
  return page + "</BODY>";
}

// Ids are "ab" plus 100000 + i, so row 0 is ab100000. The same id appears three times: in the
// row's tr id after songList_albumSong_, in the play call and in the song link.
std::string WeboramaFrames(std::int64_t rows) {
  std::string page = "<table>";
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string id = "ab" + std::to_string(100000 + i);
    page += "<tr id=\"songList_albumSong_" + id + "\" onclick='play([\"" + id +
            "\"])'><td class=\"title\">Artist: <a href=\"/song/" + id + "/\">Song%20" + id +
            "</a></td><td><span class=\"time\">3:45</span></td></tr>\r\n";
  }
  return page + "</table>";
}

// Each row is an s-track_info DIV with title and artist links, an s-count DIV with 4:05, and an
// addSongToPlayList link carrying the row number.
std::string BuffaPage(std::int64_t rows) {
  std::string page = "<BODY><DIV id=tracks>";
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i);
    page += "<DIV class=\"s-track_info left\"><A href=\"/t/" + n + "\">Song " + n +
            "</A> - <A href=\"/a/1\">Artist</A></DIV><DIV class=\"s-count fr\">4:05</DIV><A "
            "onclick=addSongToPlayList(" +
            n + ") href=\"#\">+</A>\r\n";
  }
  return page + "</DIV></BODY>";
}

// Each row is a SCRIPT whose config carries a timestamp, a signature, an h264 list of "sd" and
// "hd", and a title; BM_VimeoPage expects two entries for each such row.
std::string VimeoPage(std::int64_t rows) {
  std::string page = "<BODY>";
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string n = std::to_string(1000000 + i);
    page += "<SCRIPT>c = document.getElementById('player_" + n +
            "_1'); c.config = {\"request\":{\"timestamp\":12900" + n + ",\"signature\":\"s" + n +
            "\",\"files\":{\"h264\":[\"sd\",\"hd\"]}},\"video\":{\"title\":\"Clip " + n +
            "\"}};</SCRIPT>\r\n";
  }
  return page + "</BODY>";
}

// With zero rows the result is head alone.
std::string Repeat(const std::string& head, const std::string& row, std::int64_t rows) {
  std::string page = head;
  for (std::int64_t i = 0; i < rows; ++i) page += row;
  return page;
}

// One session serves every iteration, so SetID runs again and again on the same page. The count is
// checked only after the last run: Vimeo at 1,000 rows must end with 2,000 records, so a count
// that grew with each repeated SetID fails. An expectedPerRow of 0 turns the check off.
void Analyse(benchmark::State& state, const std::string& address, const std::string& page,
             std::size_t expectedPerRow) {
  korvane::SimulatedPageSession<> session;
  korvane::LinkList& links = session.Links();
  korvane::PageAnalysis& analysis = session.Analysis();
  analysis.CurrentPageAddress = address;
  for (auto _ : state) {
    analysis.SetID(page);
    benchmark::DoNotOptimize(links.PageLinks.RecordCount());
  }
  if (expectedPerRow &&
      links.PageLinks.RecordCount() != expectedPerRow * static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("not every row became an entry");
  // Reports the row count as N, so Complexity() fits its curve over the 1,000-row and 10,000-row
  // runs.
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void BM_AudioSongPage(benchmark::State& s) {
  Analyse(s, "http://www.site.test/", AudioSongPage(s.range(0)), 1);
}
void BM_AudioContainerPage(benchmark::State& s) {
  Analyse(s, "http://www.site.test/", AudioContainerPage(s.range(0)), 1);
}
void BM_WeboramaFrames(benchmark::State& s) {
  Analyse(s, "http://www.weborama.ru/", WeboramaFrames(s.range(0)), 1);
}
void BM_BuffaPage(benchmark::State& s) { Analyse(s, "http://buffa.ru/", BuffaPage(s.range(0)), 1); }
void BM_VimeoPage(benchmark::State& s) { Analyse(s, "http://vimeo.com/1", VimeoPage(s.range(0)), 2); }

// Each row holds only the row marker, with no closing quote and no fields, so no entries are
// expected and 0 skips the count check.
void BM_BareWeboramaRows(benchmark::State& s) {
  Analyse(s, "http://www.weborama.ru/", Repeat("", "id=\"songList_albumSong_x ", s.range(0)), 0);
}
// Each row is a bare s-track_info DIV with no title link and no duration, so 0 skips the count
// check.
void BM_BareBuffaRows(benchmark::State& s) {
  Analyse(s, "http://buffa.ru/", Repeat("", "<DIV class=\"s-track_info\">a</A> ", s.range(0)), 0);
}

// Runs every benchmark at 1,000 and 10,000 rows in milliseconds; Complexity() asks the library to
// fit the order of growth from those two points.
#define ROWS ->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_AudioSongPage) ROWS;
BENCHMARK(BM_AudioContainerPage) ROWS;
BENCHMARK(BM_WeboramaFrames) ROWS;
BENCHMARK(BM_BuffaPage) ROWS;
BENCHMARK(BM_VimeoPage) ROWS;
BENCHMARK(BM_BareWeboramaRows) ROWS;
BENCHMARK(BM_BareBuffaRows) ROWS;

}  // namespace
