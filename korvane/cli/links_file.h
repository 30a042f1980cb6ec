#pragma once
// A links file as `korvane-cli page` prints it, read back into the rows the pane shows.
#include <stdexcept>
#include <string>
#include <vector>

#include "korvane/links/link_list.h"

namespace korvane::cli {

// A links file that cannot be read or has a line of another shape; what() says which.
struct LinksFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ShownLinks for the records of the file, with identical rows removed as the pane removes them
// while removeIdentical is on; entry "lst"N of the pane is element N-1.
std::vector<ShownRow> PaneRowsOfLinksFile(const std::string& linksFile, bool removeIdentical);

}  // namespace korvane::cli
