/*
 * Picks the address a window opens first and keeps a most-recent-first list of visited addresses
 * in a text file. The file holds one address per line and is rewritten on each change.
 */
#include "korvane/shell/core/start_address.h"

#include <algorithm>

#include "common/files.h"
#include "korvane/shell/core/address_aliases.h"

namespace korvane::shell {
namespace {

// Every byte up to space, control characters included, counts as blank, so the \r of a CRLF line
// is trimmed too.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

// A non-empty handed-over address wins over the home page, and either goes through
// ToNavigationAddress.
std::string StartAddress(const std::string& handedOver, const std::string& homePage) {
  return ToNavigationAddress(handedOver.empty() ? homePage : handedOver);
}

VisitedAddresses::VisitedAddresses(std::string path) : path_(std::move(path)) {
  auto content = ReadWholeFile(path_);
  if (!content) return;
  std::size_t pos = 0;
  // A file that cannot be read leaves the list empty. Blank and repeated lines are skipped, and
  // reading stops once Kept distinct lines are held.
  while (pos < content->size() && items_.size() < Kept) {
    std::size_t end = content->find('\n', pos);
    if (end == std::string::npos) end = content->size();
    std::string line = Trim(content->substr(pos, end - pos));
    if (!line.empty() && std::find(items_.begin(), items_.end(), line) == items_.end())
      items_.push_back(std::move(line));
    pos = end + 1;
  }
}

void VisitedAddresses::Add(const std::string& raw) {
  const std::string address = Trim(raw);
  // An inner newline is refused because it would split the entry into two lines of the file.
  if (address.empty() || address.rfind("about:", 0) == 0 || address.find('\n') != std::string::npos) return;
  auto it = std::find(items_.begin(), items_.end(), address);
  // If the address is already first, nothing moves and the file is not rewritten.
  if (it == items_.begin() && it != items_.end()) return;
  if (it != items_.end()) items_.erase(it);
  items_.insert(items_.begin(), address);
  if (items_.size() > Kept) items_.resize(Kept);
  std::string text;
  for (const auto& a : items_) text += a + "\n";
  WriteFileAtomic(path_, text);
}

}  // namespace korvane::shell
