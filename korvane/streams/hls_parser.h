#pragma once
// HLS playlists (RFC 8216): a master names variants and audio renditions; a media playlist
// lists segments. Every address is resolved against the playlist's own and must be http(s).
#include <optional>
#include <string>
#include <string_view>

#include "korvane/streams/manifest.h"

namespace korvane::streams {

// A master gives its variants (master = true); a media playlist gives one variant holding its
// track. Nothing, and the reason in `error`, for anything malformed or over the limits.
std::optional<Manifest> ParseHlsPlaylist(std::string_view text, const std::string& address,
                                         std::string& error);

// A variant's or rendition's media playlist; a master here is refused (one master level only).
std::optional<Track> ParseHlsMediaPlaylist(std::string_view text, const std::string& address,
                                           std::string& error);

}  // namespace korvane::streams
