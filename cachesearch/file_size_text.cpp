/*
 * Turns a byte count into the size column's text. Below 1024 the text is the plain number,
 * negatives included, and below one million it is whole kilobytes. From there it is megabytes or
 * gigabytes, shaped by Shaped with the caller's separator. From 2^40 bytes up the text is empty.
 */
#include "cachesearch/file_size_text.h"

#include <cmath>

namespace cachesearch {
namespace {

// value formatted as "##0.0#" (rounded to two decimals, at least one shown), then cut to two or
// three significant digits: "123", "12,3", "1,50".
std::string Shaped(double value, const std::string& sep) {
  const auto cents = static_cast<std::int64_t>(std::llround(value * 100));
  const std::string whole = std::to_string(cents / 100);
  const int frac = static_cast<int>(cents % 100);
  std::string decimals{static_cast<char>('0' + frac / 10)};
  if (frac % 10 != 0) decimals.push_back(static_cast<char>('0' + frac % 10));
  // Three whole digits drop the decimals and two whole digits keep one: 9.999 rounds to cents
  // 1000, so whole is "10", decimals "0", and the text is "10,0".
  if (whole.size() >= 3) return whole;
  if (whole.size() == 2) return whole + sep + decimals.substr(0, 1);
  // A single whole digit always shows two decimals: 1.5 gives cents 150 and decimals "5", padded
  // here so the text is "1,50".
  if (decimals.size() == 1) decimals.push_back('0');
  return whole + sep + decimals;
}

}  // namespace

std::string FormatFileSize(std::int64_t n, const SizeUnits& units, const std::string& sep) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  constexpr std::int64_t kTiB = std::int64_t{1} << 40;
  if (n < 1024) return std::to_string(n);
  if (n < 1000000) return std::to_string(n / 1024) + " " + units.kilobyte;
  // 1000000 to 1048575 bytes is past the kilobyte range but under one MiB, so it always reads as
  // one megabyte.
  if (n < kMiB) return Shaped(1.0, sep) + " " + units.megabyte;
  // Just under a GiB, (2^30 - 1) / 2^20 rounds to cents 102400, which shows as "1024" megabytes.
  if (n < kGiB) return Shaped(static_cast<double>(n) / kMiB, sep) + " " + units.megabyte;
  if (n < kTiB) return Shaped(static_cast<double>(n) / kGiB, sep) + " " + units.gigabyte;
  return {};
}

}  // namespace cachesearch
