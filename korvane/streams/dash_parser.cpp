/*
 * Turns a DASH MPD into a Manifest of Variants whose segments are absolute addresses.
 * ParseManifest walks Period, AdaptationSet and Representation in document order. It carries a
 * resolved base address down each level through BaseOf. It fills one Track per Representation from
 * a SegmentTemplate (through ExpandSegmentTemplate and AddTemplateSegments), from a SegmentList,
 * or as a single file. Representations that share a kind and an id across Periods share one Track,
 * so later Periods append to it. Segment counts are checked against a per-Track limit and a
 * whole-stream limit before addresses are built. Video Tracks then become Variants joined with the
 * highest-bandwidth audio Track; with no video, each audio Track becomes a Variant.
 */
#include "korvane/streams/dash_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <pugixml.hpp>

#include "common/text.h"
#include "korvane/transfer/http_client.h"

namespace korvane::streams {
namespace {

// Drops any namespace prefix, so "mpd:Period" and "Period" both match "Period"; the namespace URI
// itself is never compared.
std::string_view LocalName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child whose local name matches. A null parent or no match gives a null
// node, so calls can be chained without checks.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view name) {
  if (!parent) return {};
  for (auto c : parent.children())
    if (c.type() == pugi::node_element && LocalName(c) == name) return c;
  return {};
}

// Accepts only a whole base-10 number after trimming. Trailing text or an empty string fails, so
// an absent pugixml attribute, which reads as empty, falls back in IntAttribute.
bool ParseInt(std::string_view s, std::int64_t& v) {
  s = TrimmedWhitespace(s);
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Gives fallback for a null node, a missing attribute, or a value that is not a whole number; for
// example width="12px" gives fallback.
std::int64_t IntAttribute(const pugi::xml_node& n, const char* name, std::int64_t fallback) {
  std::int64_t v = 0;
  return n && ParseInt(n.attribute(name).value(), v) ? v : fallback;
}

// "a-b" (inclusive) into start and length.
bool ParseRange(std::string_view s, std::int64_t& start, std::int64_t& length) {
  // Splits at the first dash: "100-1099" gives start 100 and length 1000, and "0-0" gives length
  // 1. A missing dash, a negative start or an end before the start fails.
  const std::size_t dash = s.find('-');
  std::int64_t a = 0, b = 0;
  if (dash == std::string_view::npos || !ParseInt(s.substr(0, dash), a) || !ParseInt(s.substr(dash + 1), b) ||
      a < 0 || b < a || b == std::numeric_limits<std::int64_t>::max())  // the length would not fit
    return false;
  start = a;
  length = b - a + 1;
  return true;
}

// An empty relative address stands for the base itself, as with a SegmentURL that has only a
// mediaRange. An empty result from ResolveLocation is treated as failure, and the error quotes at
// most 200 characters of the input.
bool Resolve(const std::string& base, std::string_view relative, std::string& out, std::string& error) {
  out = relative.empty() ? base : ResolveLocation(base, std::string(relative));
  if (out.empty()) error = "address is not http or https: " + std::string(relative.substr(0, 200));
  return !out.empty();
}

// A plain relative path (no scheme, query, dot segments or escapes) joins the base's folder as
// it is, so a template's many addresses need not each go through the full resolver.
bool IsPlainRelativePath(std::string_view a) {
  // Only letters, digits and / _ - . ~ pass, so a scheme's colon, a query's ? or a %-escape sends
  // the address to the full resolver.
  if (a.empty() || a.front() == '/') return false;
  for (char c : a)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.' ||
          c == '~'))
      return false;
  // Each /-separated part is checked, so "./a" and "a/../b" also take the full route, while "a.b"
  // stays plain.
  for (std::size_t i = 0; i < a.size();) {
    std::size_t end = a.find('/', i);
    if (end == std::string_view::npos) end = a.size();
    const std::string_view part = a.substr(i, end - i);
    if (part == "." || part == "..") return false;
    i = end + 1;
  }
  return true;
}

// folder is a cache owned by the caller. It is filled on first use and reused for every later
// segment under the same base.
bool ResolveSegment(const std::string& base, std::string& folder, std::string_view relative, std::string& out,
                    std::string& error) {
  if (IsPlainRelativePath(relative)) {
    if (folder.empty()) {
      folder = ResolveLocation(base, "x");
      if (!folder.empty()) folder.pop_back();
    }
    // If no folder could be found, the address falls through to the full resolver, which reports
    // any error.
    if (!folder.empty()) {
      out = folder;
      out += relative;
      return true;
    }
  }
  return Resolve(base, relative, out, error);
}

// ok is sticky: once it is false, later calls skip resolving and return an empty string. Callers
// therefore test ok after each call rather than the result. Only the first BaseURL child counts.
std::string BaseOf(const pugi::xml_node& n, const std::string& parentBase, std::string& error, bool& ok) {
  const pugi::xml_node b = Child(n, "BaseURL");
  if (!b) return parentBase;
  std::string out;
  ok = ok && Resolve(parentBase, Trimmed(b.text().get()), out, error);
  return out;
}

// SegmentTemplate attributes inherit from the Period and AdaptationSet down to the
// Representation; the most specific level that has a value wins.
struct TemplateLevels {
  std::vector<pugi::xml_node> levels;  // outermost first, absent levels skipped
  // Searches innermost level first, so a Representation's value overrides the AdaptationSet's,
  // which overrides the Period's. Returns nullptr when no level has the attribute.
  const char* Get(const char* name) const {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
      if (auto a = it->attribute(name)) return a.value();
    return nullptr;
  }
  // Applies the same innermost-first rule to the SegmentTimeline element as a whole; timelines
  // from different levels are never merged.
  pugi::xml_node Timeline() const {
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
      if (auto t = Child(*it, "SegmentTimeline")) return t;
    return {};
  }
};

// Holds the attributes read when the kind and id were first seen, plus the Track that every Period
// with the same kind and id appends to.
struct RepresentationInfo {
  std::string id;
  std::int64_t bandwidth = 0;
  int width = 0, height = 0;
  std::string language;
  bool video = false;
  Track track;
};

// Counted before any address is made, against the track's limit and what the stream has left.
bool TooMany(std::size_t have, std::int64_t more, std::string& error, std::size_t streamLeft) {
  // Fails on a negative count, on a Track that would pass MaxSegments, or on a count above
  // streamLeft. more is already known to be non-negative when it is cast to unsigned.
  if (more < 0 || static_cast<std::uint64_t>(have) + static_cast<std::uint64_t>(more) > MaxSegments ||
      static_cast<std::uint64_t>(more) > streamLeft) {
    error = "more than " + std::to_string(MaxSegments) + " segments in a Representation or " +
            std::to_string(MaxStreamSegments) + " in the MPD";
    return true;
  }
  return false;
}

bool AddTemplateSegments(std::size_t streamLeft, const TemplateLevels& tl, const RepresentationInfo& rep,
                         const std::string& base, double periodSeconds, Track& track, std::string& error) {
  const char* media = tl.Get("media");
  if (!media) {
    error = "SegmentTemplate without a media address";
    return false;
  }
  // Defaults apply when an attribute is absent: timescale 1, startNumber 1, duration 0. A
  // timescale that is not a positive number reverts to 1 rather than failing.
  std::int64_t timescale = 1, startNumber = 1, duration = 0;
  if (const char* v = tl.Get("timescale"); v && (!ParseInt(v, timescale) || timescale <= 0)) timescale = 1;
  if (const char* v = tl.Get("startNumber"); v && !ParseInt(v, startNumber)) startNumber = 1;
  if (const char* v = tl.Get("duration")) ParseInt(v, duration);
  // The initialization address is built once per Track, from the first Period that has one, with
  // $Number$ set to startNumber and $Time$ to 0. Its presence marks the Track as fragmented MP4.
  if (const char* init = tl.Get("initialization"); init && !track.init) {
    auto a = ExpandSegmentTemplate(init, rep.id, startNumber, 0, rep.bandwidth);
    if (!a) error = a.error();
    Segment s;
    if (!a || !Resolve(base, *a, s.address, error)) return false;
    track.init = s;
    track.fragmentedMp4 = true;
  }
  std::string folder;
  // Expands and resolves one media address and appends it with its length in seconds, d /
  // timescale. A false return leaves error set for the caller to return.
  auto add = [&](std::int64_t number, std::int64_t time, std::int64_t d) {
    auto a = ExpandSegmentTemplate(media, rep.id, number, time, rep.bandwidth);
    if (!a) error = a.error();
    Segment s;
    if (!a || !ResolveSegment(base, folder, *a, s.address, error)) return false;
    s.seconds = static_cast<double>(d) / static_cast<double>(timescale);
    track.segments.push_back(std::move(s));
    return true;
  };
  // Each S entry gives a start t (or the previous entry's end), a duration d and r extra repeats.
  // $Number$ counts up from startNumber across all entries.
  if (const pugi::xml_node timeline = tl.Timeline()) {
    // Count before expanding: one S with a huge r must not allocate millions of addresses.
    std::int64_t time = 0, number = startNumber;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> runs;  // t, d, count
    std::int64_t total = 0;
    // The period's end in timescale ticks, used only to size an open repeat.
    const double periodEnd = periodSeconds * static_cast<double>(timescale);
    for (auto s : timeline.children()) {
      if (s.type() != pugi::node_element || LocalName(s) != "S") continue;
      // A missing t continues from where the previous run ended.
      time = IntAttribute(s, "t", time);
      const std::int64_t d = IntAttribute(s, "d", 0);
      std::int64_t r = IntAttribute(s, "r", 0);
      if (d <= 0 || time < 0) {
        error = "SegmentTimeline entry without a duration";
        return false;
      }
      if (r < 0) {
        if (periodSeconds <= 0) {
          error = "open SegmentTimeline repeat without a period duration";
          return false;
        }
        // r = -1 repeats to the period's end. With timescale 10 and a 10 s period (end 100), t 75
        // and d 10 give left = ceil(25 / 10) = 3, so r becomes 2 and segments start at 75, 85 and
        // 95. An entry already at or past the end still yields one segment.
        const double left = std::ceil((periodEnd - static_cast<double>(time)) / static_cast<double>(d));
        r = left > 1e9 ? 1000000000 : std::max<std::int64_t>(0, static_cast<std::int64_t>(left) - 1);
      }
      // The message TooMany set is replaced by this shorter one.
      if (r > 1000000000 || TooMany(track.segments.size(), total + r + 1, error, streamLeft)) {
        error = "more than " + std::to_string(MaxSegments) + " segments";
        return false;
      }
      // Runs are kept as (start, duration, count), so the expansion below needs no second pass
      // over the XML.
      runs.emplace_back(time, d, r + 1);
      total += r + 1;
      // Times past 64 bits: no segment address can name them.
      std::int64_t span = 0;
      if (__builtin_mul_overflow(d, r + 1, &span) || __builtin_add_overflow(time, span, &time)) {
        error = "SegmentTimeline times beyond 64 bits";
        return false;
      }
    }
    // Addresses are built only after every run has passed the count and overflow checks, so a
    // refused timeline expands nothing.
    for (auto [t, d, count] : runs)
      for (std::int64_t k = 0; k < count; ++k)
        if (!add(number++, t + k * d, d)) return false;
    return true;
  }
  // Without a timeline, the segment count comes from the period length, so both a positive
  // duration and a known period are required.
  if (duration <= 0 || periodSeconds <= 0) {
    error = "SegmentTemplate without a timeline, a segment duration or a period duration";
    return false;
  }
  const double periodTicks = periodSeconds * static_cast<double>(timescale);
  if (periodTicks >= 0x1p63) {  // the segments' times would pass 64 bits
    error = "SegmentTemplate times beyond 64 bits";
    return false;
  }
  // The count rounds up so a partial last segment is kept: 10 s at timescale 1000 with duration
  // 4000 gives ceil(2.5) = 3. The 1e-9 stops a quotient a hair above a whole number, such as
  // 2.0000000001, from adding a segment.
  const double count = std::ceil(periodTicks / static_cast<double>(duration) - 1e-9);
  if (count > static_cast<double>(MaxSegments) ||
      TooMany(track.segments.size(), static_cast<std::int64_t>(count), error, streamLeft)) {
    error = "more than " + std::to_string(MaxSegments) + " segments";
    return false;
  }
  // Segments are numbered from startNumber and timed at k * duration ticks. Each one, the last
  // included, is given the full duration.
  for (std::int64_t k = 0; k < static_cast<std::int64_t>(count); ++k)
    if (!add(startNumber + k, k * duration, duration)) return false;
  return true;
}

bool AddListSegments(std::size_t streamLeft, const pugi::xml_node& list, const std::string& base,
                     Track& track, std::string& error) {
  // A timescale below 1 is raised to 1. Without a duration, every segment's seconds is 0.
  std::int64_t timescale = std::max<std::int64_t>(1, IntAttribute(list, "timescale", 1));
  const std::int64_t duration = IntAttribute(list, "duration", 0);
  // An Initialization without sourceURL resolves to the base itself. Only the first one found per
  // Track is kept.
  if (auto init = Child(list, "Initialization"); init && !track.init) {
    Segment s;
    if (!Resolve(base, init.attribute("sourceURL").value(), s.address, error)) return false;
    if (auto r = init.attribute("range"); r && !ParseRange(r.value(), s.rangeStart, s.rangeLength)) {
      error = "bad range: " + std::string(r.value());
      return false;
    }
    track.init = s;
    track.fragmentedMp4 = true;
  }
  for (auto u : list.children()) {
    if (u.type() != pugi::node_element || LocalName(u) != "SegmentURL") continue;
    // streamLeft is passed before it drops by one, so each SegmentURL uses one unit of the
    // stream's budget. A zero budget fails here before the wrapped value is ever used.
    if (TooMany(track.segments.size(), 1, error, streamLeft--)) return false;
    Segment s;
    if (!Resolve(base, u.attribute("media").value(), s.address, error)) return false;
    if (auto r = u.attribute("mediaRange"); r && !ParseRange(r.value(), s.rangeStart, s.rangeLength)) {
      error = "bad range: " + std::string(r.value());
      return false;
    }
    // Every entry takes the list's shared duration.
    s.seconds = static_cast<double>(duration) / static_cast<double>(timescale);
    track.segments.push_back(std::move(s));
  }
  return true;
}

// Only a direct ContentProtection child of the given node counts, and its scheme is not examined.
bool IsProtected(const pugi::xml_node& n) { return static_cast<bool>(Child(n, "ContentProtection")); }

// Checks contentType before mimeType, and for each the Representation before its AdaptationSet. A
// value starting with video or audio is folded to that word, so "video/mp4" gives "video". Any
// other value comes back unchanged, and the caller skips it.
std::string ContentType(const pugi::xml_node& set, const pugi::xml_node& rep) {
  for (const char* attr : {"contentType", "mimeType"})
    for (const auto& n : {rep, set})
      if (std::string_view v = n.attribute(attr).value(); !v.empty()) {
        if (v.starts_with("video")) return "video";
        if (v.starts_with("audio")) return "audio";
        return std::string(v);
      }
  return {};
}

}  // namespace

// Reads P, then number-unit pairs, with T switching from date units to time units, so M means
// months before T and minutes after. Months count as 30 days and years as 365. "PT1H2M3.5S" gives
// 3600 + 120 + 3.5 = 3723.5.
std::optional<double> ParseIsoDuration(std::string_view text) {
  text = TrimmedWhitespace(text);
  if (!text.starts_with("P")) return std::nullopt;
  text.remove_prefix(1);
  double total = 0;
  bool inTime = false, any = false;
  while (!text.empty()) {
    if (text.front() == 'T') {
      inTime = true;
      text.remove_prefix(1);
      continue;
    }
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // An unparsable number, a number with no unit letter after it, or a negative number ends the
    // parse with nothing.
    if (r.ec != std::errc() || r.ptr == text.data() + text.size() || v < 0) return std::nullopt;
    const char unit = *r.ptr;
    // Skips the number and its single unit letter.
    text.remove_prefix(static_cast<std::size_t>(r.ptr - text.data()) + 1);
    if (!inTime && unit == 'D')
      total += v * 86400;
    else if (!inTime && unit == 'Y')
      total += v * 365 * 86400;
    else if (!inTime && unit == 'M')
      total += v * 30 * 86400;
    else if (inTime && unit == 'H')
      total += v * 3600;
    else if (inTime && unit == 'M')
      total += v * 60;
    else if (inTime && unit == 'S')
      total += v;
    else
      return std::nullopt;
    any = true;
  }
  // A text with no component, as in "PT", or a total that is not finite counts as no duration.
  if (!any || !std::isfinite(total)) return std::nullopt;
  return total;
}

// Copies the text between identifiers unchanged and replaces each $...$ pair in turn, left to
// right.
Result<std::string> ExpandSegmentTemplate(std::string_view pattern, const std::string& representationId,
                                          std::int64_t number, std::int64_t time, std::int64_t bandwidth) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::size_t open = pattern.find('$', i);
    if (open == std::string_view::npos) {
      out += pattern.substr(i);
      break;
    }
    out += pattern.substr(i, open - i);
    const std::size_t close = pattern.find('$', open + 1);
    if (close == std::string_view::npos) {
      return Failure("unclosed $ in segment template");
    }
    const std::string_view id = pattern.substr(open + 1, close - open - 1);
    i = close + 1;
    // $$ writes one literal dollar sign.
    if (id.empty()) {
      out += '$';
      continue;
    }
    const std::size_t percent = id.find('%');
    const std::string_view name = id.substr(0, percent);
    int width = 1;
    if (percent != std::string_view::npos) {
      std::string_view format = id.substr(percent + 1);
      // A width must read %0Nd: the leading 0 and trailing d are required, and N must be a whole
      // number from 1 to MaxTemplateWidth.
      if (format.size() < 2 || format.front() != '0' || format.back() != 'd') {
        return Failure("bad width in segment template: " + std::string(id));
      }
      format = format.substr(1, format.size() - 2);
      const auto w = WholeNumber(format);
      if (!w || *w < 1 || *w > MaxTemplateWidth) {
        return Failure("bad width in segment template: " + std::string(id));
      }
      width = static_cast<int>(*w);
    }
    std::int64_t value = 0;
    // RepresentationID is inserted as text and takes no width. Given a width, it falls through to
    // the unknown-identifier failure.
    if (name == "RepresentationID" && percent == std::string_view::npos) {
      out += representationId;
      continue;
    } else if (name == "Number") {
      value = number;
    } else if (name == "Time") {
      value = time;
    } else if (name == "Bandwidth") {
      value = bandwidth;
    } else {
      return Failure("unknown identifier in segment template: " + std::string(id));
    }
    // The width is a minimum: 42 with %05d gives 00042, while 12345 with %02d stays 12345.
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width))
      digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
  }
  return out;
}

namespace {

std::optional<Manifest> ParseManifest(std::string_view text, const std::string& address, std::string& error) {
  // The size is checked before parsing, so an oversized text never reaches pugixml.
  if (text.size() > MaxManifestBytes) {
    error = "manifest larger than 8 MiB";
    return std::nullopt;
  }
  // pugixml skips the DOCTYPE and expands no entity but the five predefined ones, so neither a
  // DTD nor an external entity is ever read.
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
  if (!parsed) {
    error = std::string("not an MPD: ") + parsed.description();
    return std::nullopt;
  }
  // The root's local name must be MPD; its namespace is not checked.
  const pugi::xml_node mpd = doc.document_element();
  if (LocalName(mpd) != "MPD") {
    error = "not an MPD";
    return std::nullopt;
  }
  // Any fragment is dropped here, since each Variant's address adds its own fragment, the
  // Representation id.
  const std::string documentAddress(TextBeforeOr(address, "#", address));
  // Only type="dynamic" is live; a missing type counts as static.
  const bool live = std::string_view(mpd.attribute("type").value()) == "dynamic";
  // Defaults to 0 when the MPD gives no total, which leaves a last Period without its own duration
  // without a usable length.
  const double total = ParseIsoDuration(mpd.attribute("mediaPresentationDuration").value()).value_or(0);
  bool ok = true;
  const std::string mpdBase = BaseOf(mpd, documentAddress, error, ok);
  if (!ok) return std::nullopt;

  std::vector<pugi::xml_node> periods;
  for (auto p : mpd.children())
    if (p.type() == pugi::node_element && LocalName(p) == "Period") periods.push_back(p);
  if (periods.empty()) {
    error = "the MPD has no Period";
    return std::nullopt;
  }
  // Representations by id across Periods: a later Period continues the same Representation.
  std::vector<RepresentationInfo> reps;
  std::map<std::string, std::size_t> repIndex;
  // periodStart carries the previous Period's end forward for a Period without a start attribute.
  double periodStart = 0;
  std::size_t streamSegments = 0;
  for (std::size_t p = 0; p < periods.size(); ++p) {
    const pugi::xml_node period = periods[p];
    if (auto s = ParseIsoDuration(period.attribute("start").value())) periodStart = *s;
    // A Period's length comes from its duration. Failing that, it is the next Period's start minus
    // this one's, or, for the last Period, the total minus its start. It may stay at 0 or below,
    // which AddTemplateSegments refuses when it needs a length.
    double seconds = ParseIsoDuration(period.attribute("duration").value()).value_or(0);
    if (seconds <= 0 && p + 1 < periods.size())
      if (auto next = ParseIsoDuration(periods[p + 1].attribute("start").value()))
        seconds = *next - periodStart;
    if (seconds <= 0 && p + 1 == periods.size()) seconds = total - periodStart;
    const std::string periodBase = BaseOf(period, mpdBase, error, ok);
    if (!ok) return std::nullopt;
    for (auto set : period.children()) {
      if (set.type() != pugi::node_element || LocalName(set) != "AdaptationSet") continue;
      const std::string setBase = BaseOf(set, periodBase, error, ok);
      if (!ok) return std::nullopt;
      for (auto rep : set.children()) {
        if (rep.type() != pugi::node_element || LocalName(rep) != "Representation") continue;
        const std::string type = ContentType(set, rep);
        // Representations of any other type, such as text, are left out.
        if (type != "video" && type != "audio") continue;
        RepresentationInfo info;
        info.id = rep.attribute("id").value();
        info.bandwidth = std::max<std::int64_t>(0, IntAttribute(rep, "bandwidth", 0));
        // Width and height fall back to the AdaptationSet's values and are clamped to 0..100000.
        info.width = static_cast<int>(
            std::clamp<std::int64_t>(IntAttribute(rep, "width", IntAttribute(set, "width", 0)), 0, 100000));
        info.height = static_cast<int>(
            std::clamp<std::int64_t>(IntAttribute(rep, "height", IntAttribute(set, "height", 0)), 0, 100000));
        // The AdaptationSet's lang wins over the Representation's.
        info.language = set.attribute("lang").value();
        if (info.language.empty()) info.language = rep.attribute("lang").value();
        info.video = type == "video";
        // The key includes the kind, so a video and an audio Representation may share an id
        // without sharing a Track.
        const std::string key = (info.video ? "v:" : "a:") + info.id;
        // A key seen before maps to its first entry. In a later Period, that entry's Track gets
        // this Period's segments appended, built with this Period's id and bandwidth.
        auto [it, added] = repIndex.try_emplace(key, reps.size());
        if (added) {
          reps.push_back(info);
        } else if (p == 0) {
          continue;  // a duplicate id within the first Period: keep the first
        }
        RepresentationInfo& target = reps[it->second];
        Track& track = target.track;
        track.live = live;
        if (IsProtected(set) || IsProtected(rep)) track.protectedContent = true;
        if (live) continue;  // a live stream is listed, never saved: its segments are not needed
        const std::string repBase = BaseOf(rep, setBase, error, ok);
        if (!ok) return std::nullopt;
        TemplateLevels tl;
        // Levels are pushed outermost first, as TemplateLevels expects.
        for (const auto& n :
             {Child(period, "SegmentTemplate"), Child(set, "SegmentTemplate"), Child(rep, "SegmentTemplate")})
          if (n) tl.levels.push_back(n);
        const std::size_t before = track.segments.size();
        // A SegmentList on the Representation replaces one on the AdaptationSet, and a
        // SegmentTemplate at any level takes precedence over either.
        const pugi::xml_node list =
            Child(rep, "SegmentList") ? Child(rep, "SegmentList") : Child(set, "SegmentList");
        if (!tl.levels.empty()) {
          // The budget passed down is what earlier Representations left. streamSegments never
          // exceeds MaxStreamSegments at this point, because passing it returns below.
          if (!AddTemplateSegments(MaxStreamSegments - streamSegments, tl, info, repBase, seconds, track,
                                   error))
            return std::nullopt;
        } else if (list) {
          if (!AddListSegments(MaxStreamSegments - streamSegments, list, repBase, track, error))
            return std::nullopt;
        } else {
          // SegmentBase or nothing: the Representation is one file.
          if (TooMany(track.segments.size(), 1, error, MaxStreamSegments - streamSegments))
            return std::nullopt;
          Segment s;
          // repBase already includes every BaseURL down to the Representation, so the whole file
          // is that address, lasting the Period's length.
          s.address = repBase;
          s.seconds = seconds;
          track.segments.push_back(std::move(s));
        }
        // Only this Period's additions are counted, since the Track may already hold earlier
        // Periods' segments.
        streamSegments += track.segments.size() - before;
        // reps counts distinct kind-and-id keys across all Periods.
        if (streamSegments > MaxStreamSegments || reps.size() > MaxVariants * 2) {
          error = "the MPD names more than " + std::to_string(MaxStreamSegments) + " segments or " +
                  std::to_string(MaxVariants * 2) + " Representations";
          return std::nullopt;
        }
      }
    }
    // Only a known length moves the default start of the next Period.
    if (seconds > 0) periodStart += seconds;
  }
  Manifest m;
  // The audio Representation with the highest bandwidth is chosen, and on a tie the first listed
  // wins.
  const RepresentationInfo* bestAudio = nullptr;
  bool anyVideo = false;
  for (const auto& r : reps) {
    if (r.video)
      anyVideo = true;
    else if (!bestAudio || r.bandwidth > bestAudio->bandwidth)
      bestAudio = &r;
  }
  for (const auto& r : reps) {
    // With any video present, only video Representations become Variants; without video, every
    // audio one does.
    if (r.video != anyVideo) continue;
    Variant v;
    v.kind = StreamKind::Dash;
    v.address = documentAddress + "#" + r.id;
    v.width = r.width;
    v.height = r.height;
    v.bandwidth = r.bandwidth;
    v.audioOnly = !r.video;
    // The undetermined code "und" is reported as no language.
    v.language = r.language == "und" ? "" : r.language;
    v.main = r.track;
    // A video Variant carries the chosen audio Track, adds its bandwidth, and takes its language
    // in place of the video's.
    if (r.video && bestAudio) {
      v.audio = bestAudio->track;
      v.bandwidth += bestAudio->bandwidth;
      v.language = bestAudio->language == "und" ? "" : bestAudio->language;
    }
    m.variants.push_back(std::move(v));
  }
  // Reached when no Representation was audio or video.
  if (m.variants.empty()) {
    error = "the MPD has no audio or video Representation";
    return std::nullopt;
  }
  return m;
}

}  // namespace

// The error text gathered by ParseManifest becomes the Failure reason.
Result<Manifest> ParseDashManifest(std::string_view text, const std::string& address) {
  std::string error;
  auto manifest = ParseManifest(text, address, error);
  if (!manifest) return Failure(error);
  return std::move(*manifest);
}

}  // namespace korvane::streams
