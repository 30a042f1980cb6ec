/*
 * Converts std::tm local fields into counts from 1899-12-30. The civil date becomes a day count
 * from 1970-01-01, and the same count for the epoch is subtracted. Seconds add the time-of-day
 * fields as given, and LocalNow fills a std::tm from the current time.
 */
#include "common/time_stamp.h"

namespace korvane {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The count from 1970-01-01 back to 1899-12-30 is -25569, so DayNumber of 1970-01-01 is 25569.
const std::int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

}  // namespace

std::int64_t DayNumber(const std::tm& local) {
  return DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday)) -
         kEpochShift;
}

std::int64_t SecondsStamp(const std::tm& local) {
  return DayNumber(local) * 86400 + local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
}

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace korvane
