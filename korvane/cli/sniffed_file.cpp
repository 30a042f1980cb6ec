/*
 * Parses --sniffed text into records of address, size and kind, one record per non-blank line, and
 * stops with an error at the first line that has more or fewer than three fields.
 */
#include "korvane/cli/sniffed_file.h"

#include "korvane/analysis/given_page_texts.h"

namespace korvane::cli {

std::optional<std::vector<SniffedMedia>> ParseSniffed(std::string_view text, std::string& error) {
  std::vector<SniffedMedia> out;
  const std::string lines = SourceLinesOf(text);
  std::string_view rest = lines;
  int number = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    // Blank lines are counted as well, so the number in the error matches the line in the file.
    ++number;
    if (line.empty()) continue;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    // A line needs exactly two tabs. "a\tb" leaves tab2 at npos, and "a\tb\tc\td" has a third tab
    // after tab2; both are refused.
    if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
      error = "--sniffed line " + std::to_string(number) + ": expected ADDRESS<TAB>SIZE<TAB>KIND";
      return std::nullopt;
    }
    out.push_back({std::string(line.substr(0, tab1)), std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                   std::string(line.substr(tab2 + 1))});
  }
  return out;
}

}  // namespace korvane::cli
