#pragma once
// What a parsed HLS or DASH manifest says: variants, and for each its tracks' segments. Plain
// data; the parsers fill it, the listing and the saver read it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::streams {

// Manifests come from web pages: these bound what one may make us fetch or hold.
inline constexpr std::size_t MaxManifestBytes = 8u << 20;
inline constexpr std::size_t MaxSegments = 100000;
inline constexpr int MaxTemplateWidth = 10;
// Per track the limit above; these bound a whole stream, whose variants each have tracks.
inline constexpr std::size_t MaxVariants = 100;
inline constexpr std::size_t MaxStreamSegments = 1000000;

struct Segment {
  std::string address;
  std::int64_t rangeStart = -1;  // -1: the whole resource
  std::int64_t rangeLength = -1;
  double seconds = 0;
  // AES-128 (CBC, PKCS#7): the key's address and the IV (given, or from the sequence number).
  std::string keyAddress;
  std::array<unsigned char, 16> iv{};
};

struct Track {
  std::optional<Segment> init;  // EXT-X-MAP or the DASH initialization
  std::vector<Segment> segments;
  bool live = false;
  // SAMPLE-AES, an unknown key method or ContentProtection: listed, never saved.
  bool protectedContent = false;
  bool fragmentedMp4 = false;  // init + media segments; otherwise MPEG-TS (or one whole file)
  double Seconds() const;
  // Sum of the byte ranges when every segment has one (the size is then exact).
  std::optional<std::int64_t> ExactBytes() const;
};

enum class StreamKind { Hls, Dash };

struct Variant {
  StreamKind kind = StreamKind::Hls;
  std::string address;  // distinct per variant: the media playlist, or MPD + "#" + id
  int width = 0, height = 0;
  std::int64_t bandwidth = 0;  // bits per second, audio included
  bool audioOnly = false;
  std::string language;
  // The media playlist of an HLS variant, and of the audio rendition joined to it (empty when
  // the audio is inside the video's segments). DASH variants carry their tracks directly.
  std::string audioAddress;
  Track main;
  std::optional<Track> audio;
};

// A master playlist or an MPD: its variants, not yet ordered. An HLS media playlist alone
// gives one variant whose track is already filled.
struct Manifest {
  std::vector<Variant> variants;
  bool master = false;  // HLS: the variants' tracks still need their media playlists
};

}  // namespace korvane::streams
