// SoundCloud: one stream per track the page's script buffers.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kSoundCloudMediaHost = "media.soundcloud.com";

using namespace cut;

namespace {

void ExtractSoundCloud(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  MarkerScan scan(source);
  std::string_view rest = source;
  while (scan.Contains(rest, "bufferTracks.push({")) {
    rest = scan.AfterOr(rest, "bufferTracks.push({", {});
    const std::string_view uid = Between(scan, rest, "\"uid\":\"", "\"");
    const std::string_view token = Between(scan, rest, "\"token\":\"", "\"");
    const std::string title = UnescapeU00(ReplaceAll(Between(scan, rest, "\"title\":\"", "\""), "_", " "));
    // A track without its stream keys ends the list; the tracks before it are shown.
    if (uid.empty() || token.empty()) break;
    page.Add(title, {}, Concat({"http://", kSoundCloudMediaHost, "/stream/", uid, "?stream_token=", token}),
             {}, {}, "-", "mp3");
  }
  page.RefreshList();
}

}  // namespace

extern constexpr Service SoundCloudService{
    .name = "SoundCloud", .label = "soundcloud", .walk = ExtractSoundCloud};

}  // namespace korvane
