/*
 * Parses HLS playlist text into the Manifest data model, resolving every address against the
 * playlist's own address. ParseHlsPlaylist checks the size, splits the text into trimmed non-blank
 * lines and checks the #EXTM3U header, then sends the lines either to ParseMaster or to
 * ParseMedia, depending on whether any #EXT-X-STREAM-INF line appears. ParseMedia walks the lines
 * once. Tags such as EXTINF, BYTERANGE and KEY set pending state, and each non-tag line consumes
 * that state as one Segment. Each helper reports failure through a shared error string, and the
 * public functions turn that string into a Failure.
 */
#include "korvane/streams/hls_parser.h"

#include <charconv>
#include <limits>
#include <map>

#include "common/text.h"
#include "korvane/transfer/http_client.h"

namespace korvane::streams {
namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// KEY=VALUE pairs separated by commas; quoted values may hold commas.
Attributes ParseAttributes(std::string_view text) {
  // A later duplicate key overwrites an earlier one, and the scan stops at the first piece without
  // '=', so trailing text without one is dropped.
  Attributes out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string key(TrimmedSpaces(text.substr(i, eq - i)));
    std::size_t j = eq + 1;
    std::string value;
    // Quoted values keep their inner spaces and any commas; text between the closing quote and the
    // next comma is skipped.
    if (j < text.size() && text[j] == '"') {
      const std::size_t close = text.find('"', j + 1);
      if (close == std::string_view::npos) {
        // An unterminated quote takes the rest of the text as the value and ends the scan.
        value = text.substr(j + 1);
        j = text.size();
      } else {
        value = text.substr(j + 1, close - j - 1);
        j = close + 1;
      }
      const std::size_t comma = text.find(',', j);
      i = comma == std::string_view::npos ? text.size() : comma + 1;
    } else {
      const std::size_t comma = text.find(',', j);
      const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
      value = TrimmedSpaces(text.substr(j, end - j));
      // When no comma follows, end is text.size(), so i becomes size + 1 and the loop ends.
      i = end + 1;
    }
    out[key] = value;
  }
  return out;
}

std::string Attribute(const Attributes& a, std::string_view key) {
  auto it = a.find(key);
  // A missing key gives an empty string, so callers test for empty rather than for absence.
  return it == a.end() ? std::string() : it->second;
}

bool ParseInt(std::string_view s, std::int64_t& v) {
  s = TrimmedSpaces(s);
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Negative numbers, signs or trailing characters all fail, so "12a" and "-3" are both rejected.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 0;
}

double ParseSeconds(std::string_view s) {
  s = TrimmedSpaces(s);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Zero, negatives, unparsable text and values of 1e7 or more all become 0, which callers treat
  // as an unknown duration.
  return r.ec == std::errc() && v > 0 && v < 1e7 ? v : 0;
}

// Whether a range's last byte is one a file can have: the end is summed and sent as a number.
bool RangeEndFits(std::int64_t start, std::int64_t length) {
  // Written as a subtraction so the check itself cannot overflow. For example, start 1 with length
  // INT64_MAX fails, and start 1 with length INT64_MAX - 1 passes.
  return length <= std::numeric_limits<std::int64_t>::max() - start;
}

// "n[@o]"; without o the range follows the previous one of the same resource.
bool ParseByteRange(std::string_view s, std::int64_t& length, std::int64_t& offset) {
  const std::size_t at = s.find('@');
  // An offset of -1 tells ParseMedia to continue from the previous range of the same resolved
  // address.
  offset = -1;
  if (!ParseInt(s.substr(0, at), length)) return false;
  if (at == std::string_view::npos) return true;
  // A length-only range is not bounds-checked here; ParseMedia checks it once the start is known.
  return ParseInt(s.substr(at + 1), offset) && RangeEndFits(offset, length);
}

bool ParseIv(std::string_view s, std::array<unsigned char, 16>& iv) {
  if (!StartsWithNoCase(s, "0x")) return false;
  s.remove_prefix(2);
  if (s.empty() || s.size() > 32) return false;
  // Short values are left-padded to 32 hex digits, so "0x0102" ends with iv[14] = 0x01 and iv[15]
  // = 0x02, with zeros before them.
  const std::string hex = std::string(32 - s.size(), '0') + std::string(s);
  for (std::size_t k = 0; k < 16; ++k) {
    unsigned v = 0;
    auto r = std::from_chars(hex.data() + 2 * k, hex.data() + 2 * k + 2, v, 16);
    // Each pair must be two hex digits; any other character rejects the whole IV.
    if (r.ec != std::errc() || r.ptr != hex.data() + 2 * k + 2) return false;
    iv[k] = static_cast<unsigned char>(v);
  }
  return true;
}

std::array<unsigned char, 16> SequenceIv(std::uint64_t sequence) {
  std::array<unsigned char, 16> iv{};
  // Writes the low 8 bytes big-endian and leaves the high 8 at zero. For example, sequence 259
  // (0x0103) gives iv[14] = 1 and iv[15] = 3.
  for (std::size_t k = 0; k < 8; ++k) iv[15 - k] = static_cast<unsigned char>(sequence >> (8 * k));
  return iv;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A leading UTF-8 byte order mark is dropped so the first line can still equal "#EXTM3U".
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t i = 0;
  // Uses <= so that a final line without a newline is still read; when the text ends in '\n', the
  // last pass sees an empty piece, which is skipped.
  while (i <= text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimmedWhitespace(text.substr(i, end - i));
    if (!line.empty()) lines.push_back(line);
    i = end + 1;
  }
  return lines;
}

bool IsMaster(const std::vector<std::string_view>& lines) {
  for (auto l : lines)
    if (l.starts_with("#EXT-X-STREAM-INF:")) return true;
  return false;
}

bool Resolve(const std::string& base, std::string_view relative, std::string& out, std::string& error) {
  out = ResolveLocation(base, std::string(relative));
  // The reported address is cut to 200 characters to keep error messages bounded.
  if (out.empty()) error = "address is not http or https: " + std::string(relative.substr(0, 200));
  return !out.empty();
}

bool CheckHeader(const std::vector<std::string_view>& lines, std::string& error) {
  // The header must be the first non-blank line, matched exactly after trimming.
  if (lines.empty() || lines.front() != "#EXTM3U") {
    error = "not an HLS playlist";
    return false;
  }
  return true;
}

std::optional<Track> ParseMedia(const std::vector<std::string_view>& lines, const std::string& address,
                                std::string& error) {
  Track track;
  // Stays live unless an #EXT-X-ENDLIST line is seen.
  track.live = true;
  // Counted unsigned: a page may start it at the top of the range, and the IV takes 64 bits.
  std::uint64_t sequence = 0;
  double pendingSeconds = 0;
  std::int64_t rangeLength = -1, rangeOffset = -1;
  bool rangePending = false;
  std::string lastRangeAddress;
  std::int64_t nextRangeStart = 0;
  std::string keyAddress;
  std::optional<std::array<unsigned char, 16>> keyIv;
  for (auto line : lines) {
    if (line.starts_with("#EXT-X-MEDIA-SEQUENCE:")) {
      std::int64_t first = 0;
      // An unparsable or negative value sets the count back to 0 instead of failing.
      sequence = ParseInt(line.substr(22), first) ? static_cast<std::uint64_t>(first) : 0;
    } else if (line.starts_with("#EXTINF:")) {
      // Takes the duration before the first comma, or the whole value when there is none, so
      // "2.5," and "2" both parse.
      pendingSeconds = ParseSeconds(TextBeforeOr(line.substr(8), ",", line.substr(8)));
    } else if (line.starts_with("#EXT-X-BYTERANGE:")) {
      if (!ParseByteRange(line.substr(17), rangeLength, rangeOffset)) {
        error = "bad byte range: " + std::string(line);
        return std::nullopt;
      }
      // The range applies only to the next segment line; rangePending is cleared once that segment
      // is built.
      rangePending = true;
    } else if (line.starts_with("#EXT-X-KEY:")) {
      const Attributes a = ParseAttributes(line.substr(11));
      const std::string method = Attribute(a, "METHOD");
      // Each KEY line replaces the previous key. METHOD=NONE and the unknown methods therefore
      // leave later segments without a key address.
      keyAddress.clear();
      keyIv.reset();
      if (method == "AES-128") {
        if (!Resolve(address, Attribute(a, "URI"), keyAddress, error)) return std::nullopt;
        std::array<unsigned char, 16> iv{};
        if (const std::string ivText = Attribute(a, "IV"); !ivText.empty()) {
          if (!ParseIv(ivText, iv)) {
            error = "bad IV: " + ivText;
            return std::nullopt;
          }
          // When there is no IV attribute, keyIv stays empty and each segment derives its IV from
          // its own sequence number when it is built.
          keyIv = iv;
        }
      } else if (method != "NONE") {
        // Such segments keep an empty keyAddress; only the track-wide flag records that they are
        // protected.
        track.protectedContent = true;
      }
    } else if (line.starts_with("#EXT-X-MAP:")) {
      const Attributes a = ParseAttributes(line.substr(11));
      Segment init;
      if (!Resolve(address, Attribute(a, "URI"), init.address, error)) return std::nullopt;
      if (const std::string range = Attribute(a, "BYTERANGE"); !range.empty()) {
        if (!ParseByteRange(range, init.rangeLength, init.rangeStart)) {
          error = "bad byte range: " + range;
          return std::nullopt;
        }
        // A map range without an offset starts at byte 0, unlike segment ranges, which continue
        // from the previous one.
        if (init.rangeStart < 0) init.rangeStart = 0;
      }
      // One initialization section per track: a stream that switches them mid-way would need
      // the file split, which one saved file cannot hold.
      if (track.init && (track.init->address != init.address || track.init->rangeStart != init.rangeStart)) {
        error = "the playlist changes its initialization section";
        return std::nullopt;
      }
      track.init = init;
      track.fragmentedMp4 = true;
    } else if (line == "#EXT-X-ENDLIST") {
      track.live = false;
    } else if (line.starts_with("#EXT-X-STREAM-INF:")) {
      // Only reachable through ParseHlsMediaPlaylist, because ParseHlsPlaylist sends any text with
      // this tag to ParseMaster.
      error = "a master playlist names another master playlist";
      return std::nullopt;
    } else if (!line.starts_with("#")) {
      // Checked before adding, so exactly MaxSegments segments are accepted and the next one
      // fails.
      if (track.segments.size() >= MaxSegments) {
        error = "more than " + std::to_string(MaxSegments) + " segments";
        return std::nullopt;
      }
      Segment s;
      if (!Resolve(address, line, s.address, error)) return std::nullopt;
      s.seconds = pendingSeconds;
      if (rangePending) {
        s.rangeLength = rangeLength;
        // For example, "1000@700" followed by "500" on the same address gives start 1700. A
        // length-only range on a different address yields -1 and is rejected.
        s.rangeStart = rangeOffset >= 0 ? rangeOffset : (s.address == lastRangeAddress ? nextRangeStart : -1);
        if (s.rangeStart < 0) {
          error = "byte range without an offset does not follow one of the same resource";
          return std::nullopt;
        }
        if (!RangeEndFits(s.rangeStart, s.rangeLength)) {
          error = "byte range ends past any file: " + std::to_string(s.rangeLength) + " bytes at " +
                  std::to_string(s.rangeStart);
          return std::nullopt;
        }
        lastRangeAddress = s.address;
        // Cannot overflow, because RangeEndFits has just passed for this sum.
        nextRangeStart = s.rangeStart + s.rangeLength;
      }
      if (!keyAddress.empty()) {
        s.keyAddress = keyAddress;
        // The sequence number is the one this segment holds, so with MEDIA-SEQUENCE 258 the second
        // segment uses 259.
        s.iv = keyIv ? *keyIv : SequenceIv(sequence);
      }
      track.segments.push_back(std::move(s));
      // Unsigned, so counting past INT64_MAX is well defined and wraps only at 2^64.
      ++sequence;
      // Durations and ranges are reset so a segment without its own tags never takes the previous
      // one's values.
      pendingSeconds = 0;
      rangePending = false;
    }
  }
  return track;
}

std::optional<Manifest> ParseMaster(const std::vector<std::string_view>& lines, const std::string& address,
                                    std::string& error) {
  struct Rendition {
    std::string address, language;
    bool isDefault = false;
  };
  // The first pass collects AUDIO renditions by GROUP-ID, so a stream line can refer to a group
  // declared after it.
  std::map<std::string, std::vector<Rendition>, std::less<>> audioGroups;
  for (auto line : lines) {
    if (!line.starts_with("#EXT-X-MEDIA:")) continue;
    const Attributes a = ParseAttributes(line.substr(13));
    if (Attribute(a, "TYPE") != "AUDIO") continue;
    Rendition r;
    // A rendition without a URI keeps an empty address, meaning its audio is carried inside the
    // variant's segments.
    if (const std::string uri = Attribute(a, "URI"); !uri.empty() && !Resolve(address, uri, r.address, error))
      return std::nullopt;
    r.language = Attribute(a, "LANGUAGE");
    r.isDefault = Attribute(a, "DEFAULT") == "YES";
    audioGroups[Attribute(a, "GROUP-ID")].push_back(std::move(r));
  }
  Manifest m;
  m.master = true;
  // Holds the attributes of the last stream tag until the next address line; a second tag before
  // then replaces the first.
  std::optional<Attributes> pending;
  for (auto line : lines) {
    if (line.starts_with("#EXT-X-STREAM-INF:")) {
      pending = ParseAttributes(line.substr(18));
    } else if (!line.starts_with("#") && pending) {
      Variant v;
      if (!Resolve(address, line, v.address, error)) return std::nullopt;
      std::int64_t bandwidth = 0;
      if (ParseInt(Attribute(*pending, "BANDWIDTH"), bandwidth)) v.bandwidth = bandwidth;
      const std::string resolution = Attribute(*pending, "RESOLUTION");
      std::int64_t w = 0, h = 0;
      if (const std::size_t x = resolution.find_first_of("xX");
          x != std::string::npos && ParseInt(std::string_view(resolution).substr(0, x), w) &&
          ParseInt(std::string_view(resolution).substr(x + 1), h) && w < 100000 && h < 100000) {
        v.width = static_cast<int>(w);
        v.height = static_cast<int>(h);
      }
      const std::string codecs = Attribute(*pending, "CODECS");
      // "mp4a.40.2" alone counts as audio-only. A variant without CODECS, or with a resolution,
      // never does.
      v.audioOnly = v.height == 0 && !codecs.empty() && !Contains(codecs, "avc") &&
                    !Contains(codecs, "hvc") && !Contains(codecs, "hev") && !Contains(codecs, "vp0") &&
                    !Contains(codecs, "av01");
      // The player takes the group's default rendition, else its first.
      if (auto g = audioGroups.find(Attribute(*pending, "AUDIO"));
          g != audioGroups.end() && !g->second.empty()) {
        const Rendition* chosen = &g->second.front();
        for (const auto& r : g->second)
          if (r.isDefault) {
            chosen = &r;
            break;
          }
        v.audioAddress = chosen->address;
        v.language = chosen->language;
      }
      // Checked before adding, so at most MaxVariants variants are kept.
      if (m.variants.size() == MaxVariants) {
        error = "more than " + std::to_string(MaxVariants) + " variants";
        return std::nullopt;
      }
      m.variants.push_back(std::move(v));
      pending.reset();
    }
  }
  // A master whose stream tags have no address lines fails here.
  if (m.variants.empty()) {
    error = "the master playlist names no variant";
    return std::nullopt;
  }
  return m;
}

}  // namespace

Result<Manifest> ParseHlsPlaylist(std::string_view text, const std::string& address) {
  // The size is checked before any splitting, so oversized input is never scanned.
  if (text.size() > MaxManifestBytes) return Failure("playlist larger than 8 MiB");
  const auto lines = Lines(text);
  std::string error;
  if (!CheckHeader(lines, error)) return Failure(error);
  if (IsMaster(lines)) {
    auto master = ParseMaster(lines, address, error);
    if (!master) return Failure(error);
    return std::move(*master);
  }
  auto track = ParseMedia(lines, address, error);
  if (!track) return Failure(error);
  Manifest m;
  Variant v;
  // The playlist's own address serves as the variant's address. master stays false because the
  // track is already filled.
  v.address = address;
  v.main = std::move(*track);
  m.variants.push_back(std::move(v));
  return m;
}

Result<Track> ParseHlsMediaPlaylist(std::string_view text, const std::string& address) {
  // Has no master check of its own; ParseMedia refuses any stream tag.
  if (text.size() > MaxManifestBytes) return Failure("playlist larger than 8 MiB");
  const auto lines = Lines(text);
  std::string error;
  if (!CheckHeader(lines, error)) return Failure(error);
  auto track = ParseMedia(lines, address, error);
  if (!track) return Failure(error);
  return std::move(*track);
}

}  // namespace korvane::streams
