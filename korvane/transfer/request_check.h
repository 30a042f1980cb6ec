#pragma once
// Which HTTP requests name media by their address alone: the request-only strategy of the
// traffic watcher, also applied to the engine's own requests. The services' hosts come from the
// caller, so the rule table stays free of any site list.
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct RequestCheckHosts {
  std::string youTubeDomain;      // row 2, with a leading dot
  std::string myWorldVideoHost;   // row 3, with a leading dot
  std::string myWorldVideoCdn;    // rows 3 and 4
  std::string googleVideoDomain;  // row 5, with a leading dot
  std::string intvDomain;         // row 6, with a leading dot
  std::string narodTvDomain;      // row 7, with a leading dot
  std::string bigmirDomain;       // row 8, with a leading dot
  std::string tvigleWebHost;      // row 9, at the start
  std::string yandexMusicHost;    // row 11, with a leading dot
  std::string soundCloudDomain;   // row 12, anywhere
};

// The row (1-12) that accepts a request for path on host; 0 when none does.
int RequestCheckRow(std::string_view host, std::string_view path, const RequestCheckHosts& hosts);

// A captured request's payload text: host + path when a row accepts it. Payloads naming the
// program's own downloader ("Dramlet") are never accepted.
std::optional<std::string> RequestCheck(std::string_view payload, const RequestCheckHosts& hosts);

// "m3u8" or "mpd" for an HLS or DASH manifest's content type (parameters and case ignored);
// empty otherwise. Such answers name a stream, which the window lists by its variants.
std::string StreamContentTypeKind(std::string_view contentType);

}  // namespace korvane
