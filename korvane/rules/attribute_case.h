#pragma once
// The browser's document tree keeps attribute names in lower case, but markers the extractors
// look for are written the way pages write them (movieId=", flashVars). The markup serialiser
// takes each name's case from the page's source as loaded.
#include <map>
#include <string>
#include <string_view>

namespace korvane::rules {

// lower-case name -> the first spelling of it in the source's tags that is not all lower case.
std::map<std::string, std::string> AttributeNameCases(std::string_view source);

}  // namespace korvane::rules
