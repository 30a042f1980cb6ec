#pragma once
// HLS playlists (RFC 8216): a master names variants and audio renditions; a media playlist
// lists segments. Every address is resolved against the playlist's own and must be http(s).
#include <string>
#include <string_view>

#include "common/result.h"
#include "korvane/streams/manifest.h"

namespace korvane::streams {

// A master gives its variants (master = true); a media playlist gives one variant holding its
// track. A failure, with its reason, for anything malformed or over the limits.
Result<Manifest> ParseHlsPlaylist(std::string_view text, const std::string& address);

// A variant's or rendition's media playlist; a master here is refused (one master level only).
Result<Track> ParseHlsMediaPlaylist(std::string_view text, const std::string& address);

}  // namespace korvane::streams
