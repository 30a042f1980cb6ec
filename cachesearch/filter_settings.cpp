/*
 * Reads and writes the filter bar's [Filter] keys and turns them into a scan filter. Number
 * parsing goes through WholeNumber, so a value that is not a whole number falls back to its
 * default on read. DeriveFilter validates both box texts before it touches the filter, maps list
 * indexes to modes, and converts kilobytes and minutes with saturating multiplication.
 */
#include "cachesearch/filter_settings.h"

#include <charconv>
#include <limits>

namespace cachesearch {
namespace {

constexpr const char* kSection = "Filter";

int IndexValue(const korvane::IniFile& stt, const char* key, int fallback) {
  auto v = WholeNumber(stt.ReadString(kSection, key, ""));
  // Values that parse as 64-bit numbers but do not fit an int also fall back.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*v);
}

std::string NumberText(const korvane::IniFile& stt, const char* key, const char* fallback) {
  auto v = WholeNumber(stt.ReadString(kSection, key, ""));
  // Normalises the stored text, so "+5" is kept as "5".
  return v ? std::to_string(*v) : std::string(fallback);
}

// value * factor, held at the ends of the range instead of wrapping.
std::int64_t Times(std::int64_t value, std::int64_t factor) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Assumes a positive factor; both callers pass 1024 or 60.
  if (value > kMax / factor) return kMax;
  if (value < kMin / factor) return kMin;
  return value * factor;
}

}  // namespace

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  // std::from_chars rejects a leading '+', so one '+' is stripped first; "++5" still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // An empty, partly numeric ("12k") or out-of-range text gives nullopt.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

FilterSettings ReadFilterSettings(const korvane::IniFile& stt) {
  FilterSettings s;
  s.kindIndex = IndexValue(stt, "filter", 2);
  s.sizeIndex = IndexValue(stt, "sidx", 4);
  s.sizeText = NumberText(stt, "size", "1000");
  s.ageIndex = IndexValue(stt, "didx", 2);
  s.ageText = NumberText(stt, "date", "60");
  return s;
}

bool WriteFilterSettings(korvane::IniFile& stt, const FilterSettings& s) {
  bool ok = stt.WriteInteger(kSection, "filter", s.kindIndex);
  // The write comes before "&& ok", so each key is still written after an earlier failure.
  ok = stt.WriteInteger(kSection, "sidx", s.sizeIndex) && ok;
  ok = stt.WriteString(kSection, "size", s.sizeText) && ok;
  ok = stt.WriteInteger(kSection, "didx", s.ageIndex) && ok;
  ok = stt.WriteString(kSection, "date", s.ageText) && ok;
  return ok;
}

bool DeriveFilter(const FilterSettings& s, CacheFilter& filter) {
  const auto size = WholeNumber(s.sizeText);
  const auto age = WholeNumber(s.ageText);
  // The check comes first, so a bad box leaves the filter untouched.
  if (!size || !age) return false;
  // Size indexes 0 and 2 give mode 1, 1 and 3 give -1, and 4 gives 0; age indexes 0, 1 and 2 give
  // 1, -1 and 0.
  static constexpr int kSizeModes[] = {1, -1, 1, -1, 0};
  static constexpr int kAgeModes[] = {1, -1, 0};
  if (s.sizeIndex >= 0 && s.sizeIndex < 5) filter.sizeMode = kSizeModes[s.sizeIndex];
  if (s.ageIndex >= 0 && s.ageIndex < 3) filter.ageMode = kAgeModes[s.ageIndex];
  // This reads the mode as it is now, which may be the kept one when the index was out of range.
  if (filter.sizeMode == 0)
    filter.sizeLimit = 0;
  else
    filter.sizeLimit = s.sizeIndex == 2 || s.sizeIndex == 3 ? kOneMegabyte : Times(*size, 1024);
  // Minutes to seconds: "60" gives 3600.
  filter.ageSeconds = filter.ageMode != 0 ? Times(*age, 60) : kAnyAgeSeconds;
  filter.kinds = KindsForIndex(s.kindIndex);
  return true;
}

}  // namespace cachesearch
