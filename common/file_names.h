#pragma once
// File names made from outside text (titles, kinds): what a file system here takes.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

// text without the characters file names may not hold: " * / : < > ? \ | and the control
// characters (a line break in a title would split the CR LF target list).
std::string CleanFileName(std::string_view text);

// The longest name a file system here takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// stem + ext, the stem cut at a character boundary so that the whole fits `limit` bytes.
std::string FitFileName(std::string_view stem, std::string_view ext, std::size_t limit = kMaxFileNameBytes);

}  // namespace korvane
