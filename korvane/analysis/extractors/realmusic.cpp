// Realmusic: one entry per song link of the list.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kRealmusicFilesHost = "files.realmusic.ru";

using namespace cut;

namespace {

void ExtractRealmusic(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  MarkerScan scan(source);
  std::string_view rest = source;
  constexpr std::string_view songLink = "<span>- <a href=\"/songs/";
  while (scan.Contains(rest, "<span>- <a href=\"")) {
    const std::string_view id = Between(scan, rest, songLink, "/\"");
    const std::string address = Concat({"http://", kRealmusicFilesHost, "/files/", id, "/", id, ".mp3"});
    // The song link with its id is a marker of its own for each row: a plain search, which
    // ends at that row's link.
    rest = TextAfterOr(rest, Concat({songLink, id}), {});
    const std::string name = StripTags(Between(scan, rest, ">", "</a"));
    page.Add(name, {}, address);
  }
  page.MarkAndRefresh();
}

}  // namespace

extern constexpr Service RealmusicService{
    .name = "Realmusic", .label = "realmusic", .walk = ExtractRealmusic};

}  // namespace korvane
