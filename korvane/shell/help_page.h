#pragma once
// The help page shipped beside the program: what the Help and FAQ items and the About link
// open (the maker's site stays only in the user agent).
#include <string>
#include <string_view>

namespace korvane::shell {

inline constexpr std::string_view HelpPageFileName = "help.html";

// The page's file address in programFolder (with its trailing "/"); fragment: a part of it
// ("faq"), or empty.
std::string HelpPageAddress(const std::string& programFolder, std::string_view fragment = {});

}  // namespace korvane::shell
