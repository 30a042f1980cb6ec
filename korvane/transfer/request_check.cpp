/*
 * Classifies a captured HTTP request. The path is taken from between the first two spaces of the
 * request line and the host from the "Host: " header. RequestCheckRow gives the number of the
 * first rule that matches: a media extension, a path prefix on one of the configured hosts, or a
 * media kind followed by '?'. It returns 0 when no rule matches, and RequestCheck then reports
 * host plus path only for a nonzero row. StreamContentTypeKind maps playlist and manifest content
 * types to "m3u8" or "mpd".
 */
#include "korvane/transfer/request_check.h"

#include "common/text.h"
#include "korvane/links/media_link.h"

namespace korvane {
namespace {

bool HasDotted(std::string_view host, std::string_view domain) {
  // An empty domain never matches; otherwise a bare "." would match every dotted host.
  if (domain.empty()) return false;
  std::string dotted = "." + std::string(domain);
  return Contains(host, dotted);
}

}  // namespace

int RequestCheckRow(std::string_view host, std::string_view path, const RequestCheckHosts& h) {
  std::string ext;
  // The extension includes any query: "/a.mp4?x=1" gives "mp4?x=1", which fails row 1 but is
  // caught by row 10.
  if (auto dot = path.rfind('.'); dot != std::string_view::npos) ext = AsciiLowerCase(path.substr(dot + 1));
  // The semicolons on both sides stop a partial match such as "mp" against "mp4".
  if (!ext.empty() && Contains(MediaKinds, ";" + ext + ";")) return 1;
  if (HasDotted(host, h.youTubeDomain) && path.starts_with("/videoplayback?")) return 2;
  if (HasDotted(host, h.myWorldVideoHost) && !h.myWorldVideoCdn.empty() &&
      Contains(path, h.myWorldVideoCdn + "/flv-"))
    return 3;
  if (HasDotted(host, h.myWorldVideoCdn) && path.starts_with("/flv-")) return 4;
  if (HasDotted(host, h.googleVideoDomain) && path.starts_with("/videoplayback?")) return 5;
  if (HasDotted(host, h.intvDomain) && path.starts_with("/w/")) return 6;
  if (HasDotted(host, h.narodTvDomain) && path.starts_with("/video/")) return 7;
  if (HasDotted(host, h.bigmirDomain) && path.starts_with("/video/")) return 8;
  if (!h.tvigleWebHost.empty() && host.starts_with(h.tvigleWebHost) &&
      path.starts_with("/stat/event.php?obj="))
    return 9;
  if (!Contains(path, "/download-info/") && !Contains(path, "/get-location/")) {
    std::string_view kinds = MediaKinds;
    // Starting at 1 skips the list's leading ';'; each kind lies between two semicolons.
    for (std::size_t at = 1; at < kinds.size();) {
      auto next = kinds.find(';', at);
      if (next == std::string_view::npos) break;
      if (Contains(path, "." + std::string(kinds.substr(at, next - at)) + "?")) return 10;
      at = next + 1;
    }
  }
  if (HasDotted(host, h.yandexMusicHost) && path.starts_with("/get-mp3/")) return 11;
  if (!h.soundCloudDomain.empty() && Contains(host, h.soundCloudDomain) && Contains(path, "callback="))
    return 12;
  return 0;
}

std::optional<std::string> RequestCheck(std::string_view payload, const RequestCheckHosts& hosts) {
  // Any request containing "Dramlet" is never reported.
  if (Contains(payload, "Dramlet")) return std::nullopt;
  std::string_view path;
  if (auto first = payload.find(' '); first != std::string_view::npos) {
    auto second = payload.find(' ', first + 1);
    // A request line with fewer than two spaces leaves the path empty.
    if (second != std::string_view::npos) path = payload.substr(first + 1, second - first - 1);
  }
  std::string_view host;
  if (auto at = payload.find("Host: "); at != std::string_view::npos) {
    // 6 is the length of "Host: ". The value ends at '\r', or at the end of the payload.
    host = payload.substr(at + 6);
    host = host.substr(0, host.find('\r'));
  }
  if (RequestCheckRow(host, path, hosts) == 0) return std::nullopt;
  return std::string(host) + std::string(path);
}

std::string StreamContentTypeKind(std::string_view contentType) {
  // Parameters after ';' are dropped, then the type is trimmed and lowercased:
  // "Application/X-MpegURL; charset=x" becomes "application/x-mpegurl", which maps to "m3u8".
  const std::string type = AsciiLowerCase(TrimmedWhitespace(contentType.substr(0, contentType.find(';'))));
  if (type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" || type == "audio/mpegurl")
    return "m3u8";
  if (type == "application/dash+xml") return "mpd";
  return {};
}

}  // namespace korvane
