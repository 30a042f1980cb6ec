// Realmusic: one entry per song link of the list.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

using namespace cut;

void ExtractRealmusic(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  std::string_view rest = source;
  constexpr std::string_view songLink = "<span>- <a href=\"/songs/";
  while (Contains(rest, "<span>- <a href=\"")) {
    const std::string_view id = Between(rest, songLink, "/\"");
    const std::string address = Concat({"http://", RealmusicFilesHost, "/files/", id, "/", id, ".mp3"});
    rest = TextAfterOr(rest, Concat({songLink, id}), {});
    const std::string name = StripTags(Between(rest, ">", "</a"));
    page.Add(name, {}, address);
  }
  page.MarkAndRefresh();
}

}  // namespace korvane
