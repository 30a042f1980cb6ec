/*
 * Turns a TAB-separated links file into the rows the link pane would show. Each non-empty line
 * must hold exactly LinkFieldCount fields; all fields are collected in file order into one flat
 * list, which feeds a throwaway LinkList built on its own empty cache. The list builds its shown
 * rows and, if asked, drops rows identical by size and kind. Any read or format problem throws
 * LinksFileError naming the file or the line.
 */
#include "korvane/cli/links_file.h"

#include <fstream>
#include <iterator>

#include "korvane/links/probe_cache.h"

namespace korvane::cli {

std::vector<ShownRow> PaneRowsOfLinksFile(const std::string& linksFile, bool removeIdentical) {
  // Read in binary so the CR of CRLF lines is removed below rather than by the stream.
  std::ifstream in(linksFile, std::ios::binary);
  if (!in) throw LinksFileError("cannot read --links " + linksFile);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> lines;
  std::size_t start = 0, number = 0;
  // A last line without a newline is still read; number counts blank lines too, so it matches the
  // 1-based line in the file.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields;
    // Splits at each TAB and keeps empty fields: "a\t\tb" gives three fields and a trailing TAB
    // gives an empty last field.
    for (std::size_t from = 0;;) {
      std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() != static_cast<std::size_t>(LinkFieldCount))
      throw LinksFileError("--links line " + std::to_string(number) + ": expected " +
                           std::to_string(LinkFieldCount) + " fields separated by TAB");
    // Each link's fields go in consecutively, so the flat list holds LinkFieldCount strings per
    // link.
    for (std::string& f : fields) lines.push_back(std::move(f));
  }
  // The cache, generation counter and view exist only for this call; the returned rows are a copy
  // of ShownLinks.
  ProbeCache cache;
  ProbeGenerationCounter generation{0};
  LinkListView view;
  LinkList list(cache, generation, view);
  list.PageLinks.AssignLines(std::move(lines));
  list.BuildShownLinks();
  // Removal works on the rows BuildShownLinks just made.
  if (removeIdentical) list.RemoveIdenticalRows(IdentityRule::BySizeAndKind);
  return list.ShownLinks;
}

}  // namespace korvane::cli
