#pragma once
// The --sniffed file of korvane-cli page: media the traffic watcher would have reported.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/analysis/page_analysis.h"

namespace korvane::cli {

// Lines "ADDRESS<TAB>SIZE<TAB>KIND" (any line ends; blank lines skipped). Nothing, with error
// naming the line, when a line has another number of fields.
std::optional<std::vector<SniffedMedia>> ParseSniffed(std::string_view text, std::string& error);

}  // namespace korvane::cli
