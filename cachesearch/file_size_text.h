#pragma once
// The size column's text: bytes, kilobytes, megabytes with two to three significant digits,
// gigabytes; units and decimal separator come from the caller (interface texts, locale).
#include <cstdint>
#include <string>

namespace cachesearch {

struct SizeUnits {
  std::string kilobyte = "Кб";
  std::string megabyte = "М";
  std::string gigabyte = "Гб";
};

std::string FormatFileSize(std::int64_t bytes, const SizeUnits& units, const std::string& decimalSeparator);

}  // namespace cachesearch
