/*
 * Finds cache files whose body size equals a listed link's size. WantedSizesOf builds the keys,
 * each a size plus FieldSeparator, and FindBySize consumes them from the caller's vector while
 * walking. Whatever is left in wanted afterwards went unfound. SplitFound undoes the "size +
 * separator + path" form of each result.
 */
#include "cachesearch/find_by_size.h"

#include <algorithm>
#include <cstring>

#include "cachesearch/entry_body.h"

namespace cachesearch {

std::vector<std::string> WantedSizesOf(const std::vector<SaveRow>& rows, int focused) {
  std::vector<std::string> wanted;
  auto want = [&](const std::string& size) {
    // UnknownSize, "0" and "" never produce a key.
    if (size.empty() || size == "0" || size == UnknownSize) return;
    // The separator ends the key, so "10" cannot match as a prefix of "100".
    std::string entry = size + FieldSeparator;
    // Duplicates are kept once, in first-seen order.
    if (std::find(wanted.begin(), wanted.end(), entry) == wanted.end()) wanted.push_back(entry);
  };
  if (focused >= 0) {
    // A focused index past the end wants nothing.
    if (const auto at = static_cast<std::size_t>(focused); at < rows.size()) want(rows[at].size);
  } else {
    for (const SaveRow& r : rows) want(r.size);
  }
  return wanted;
}

std::vector<std::string> FindBySize(const std::string& folder, std::vector<std::string>& wanted,
                                    const WalkControl& control) {
  std::vector<std::string> found;
  WalkFolder(folder, control, [&](const std::string& path, const ListingEntry& e) {
    // Once every size is found, later files are skipped, though the walk itself goes on.
    if (wanted.empty()) return;
    std::int64_t size = e.fileSize;
    try {
      // If BodyOf throws, the listing's fileSize stays as the size.
      size = BodyOf(path).size;
    } catch (const std::exception&) {
    }
    const std::string s = std::to_string(size) + FieldSeparator;
    auto it =
        std::find_if(wanted.begin(), wanted.end(), [&](const std::string& w) { return w.starts_with(s); });
    if (it == wanted.end()) return;
    // Erasing the key means a later file of the same size is not matched.
    wanted.erase(it);
    found.push_back(s + path);
  });
  return found;
}

FoundFile SplitFound(const std::string& entry) {
  std::size_t sep = entry.find(FieldSeparator);
  // Without a separator the whole entry is the size and the path is empty.
  if (sep == std::string::npos) return {entry, {}};
  return {entry.substr(0, sep), entry.substr(sep + std::strlen(FieldSeparator))};
}

}  // namespace cachesearch
