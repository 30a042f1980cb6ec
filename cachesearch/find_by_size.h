#pragma once
// Korvane's search by size: cache files whose body size equals the size of a listed link.
#include <cstdint>
#include <string>
#include <vector>

#include "cachesearch/cache_walk.h"

namespace cachesearch {

// Joins the fields of one entry (the link list's separator).
inline constexpr const char* FieldSeparator = "@@#$%^&*(";
// A link whose size was never learnt.
inline constexpr const char* UnknownSize = "99000000000";

// The parts of a listed link that the search and the naming of saved files read.
struct SaveRow {
  std::string title, info, size, kind;
};

// Sizes to look for, each "size" + FieldSeparator: the focused row's alone (focused >= 0), or
// every row's in list order, each size once. Unknown, zero and empty sizes are never wanted.
std::vector<std::string> WantedSizesOf(const std::vector<SaveRow>& rows, int focused);

// Walks folder; the first file met of each wanted size satisfies it (its entry leaves wanted)
// and adds "size" + FieldSeparator + path to the result, in walk order. The size is the body's;
// a file that cannot be opened counts with its listed size.
std::vector<std::string> FindBySize(const std::string& folder, std::vector<std::string>& wanted,
                                    const WalkControl& control);

// Splits a found entry into its size text and path.
struct FoundFile {
  std::string size, path;
};
FoundFile SplitFound(const std::string& entry);

}  // namespace cachesearch
