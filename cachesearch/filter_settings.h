#pragma once
// Vantrel's filter bar as stt.ini [Filter] keeps it, and the scan filter derived from it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cachesearch/cache_scan.h"
#include "common/ini_file.h"

namespace cachesearch {

// The selected indexes of the three lists and the texts of the two number boxes.
struct FilterSettings {
  int kindIndex = 2;              // "filter"
  int sizeIndex = 4;              // "sidx"
  std::string sizeText = "1000";  // "size", kilobytes
  int ageIndex = 2;               // "didx"
  std::string ageText = "60";     // "date", minutes
};

// The "any time" age: far beyond any file's age.
inline constexpr std::int64_t kAnyAgeSeconds = 2147483647000000LL;
// "не менее 1 Мб" and "не более 1 Мб" mean one megabyte, whatever the greyed box holds.
inline constexpr std::int64_t kOneMegabyte = 1048576;

// A signed decimal whole number, nothing else.
std::optional<std::int64_t> WholeNumber(std::string_view text);

// stt.ini [Filter]; a missing key or a value that is not a whole number reads as its default.
FilterSettings ReadFilterSettings(const korvane::IniFile& stt);
// Writes filter, sidx, size, didx, date in that order; false when a write failed.
bool WriteFilterSettings(korvane::IniFile& stt, const FilterSettings& settings);

// Sets the modes, limits and kinds of filter from the settings. An index outside its list leaves
// that mode as it was. When a box's text is not a number nothing changes and the result is false.
bool DeriveFilter(const FilterSettings& settings, CacheFilter& filter);

}  // namespace cachesearch
