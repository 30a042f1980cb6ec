#pragma once
// The address box shows some addresses in a friendlier display form; the browser gets the
// navigation form. Seven fixed pairs, first match wins.
#include <string>
#include <string_view>

namespace korvane::rules {

std::string ToDisplayAddress(std::string_view address);
std::string ToNavigationAddress(std::string_view address);

}  // namespace korvane::rules
