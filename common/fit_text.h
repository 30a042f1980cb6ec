#pragma once
// Captions that must fit a fixed pixel width (menu entries, the copy window's file name): cut at
// the end, marked with dots. The measuring comes from the caller's font.
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// Pixel width of a UTF-8 text in the caller's font.
using TextWidthFn = std::function<int(std::string_view)>;

// text when narrower than width; otherwise text cut by whole characters with "...", ".." or "."
// after it, the longest that fits; empty when not even one character and a dot fit. A single
// character becomes as many dots as it is wide before it is cut.
std::string FitTextToWidth(std::string_view text, int width, const TextWidthFn& measure);

}  // namespace korvane
