#pragma once
// Time stamps counted from 30 December 1899 00:00 local time, the epoch of the stored values.
#include <cstdint>
#include <ctime>

namespace korvane {

// Whole seconds between 1899-12-30 00:00 and the local date-time (fields of std::tm as given:
// tm_year since 1900, tm_mon 0-11, tm_mday, tm_hour, tm_min, tm_sec).
std::int64_t SecondsStamp(const std::tm& local);
// Whole days between 1899-12-30 and the local date.
std::int64_t DayNumber(const std::tm& local);
// The local date-time now.
std::tm LocalNow();

}  // namespace korvane
