#pragma once
// Page bytes in the page's character set to the program's 8-bit text (UTF-8 here).
#include <string>
#include <string_view>

namespace korvane::rules {

// Converts from charset (a name the page declared, e.g. "windows-1251"); bytes that do not
// convert become U+FFFD. Unknown or empty charset names are taken as UTF-8, whose invalid
// bytes are replaced the same way.
std::string ToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace korvane::rules
