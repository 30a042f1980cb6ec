/*
 * Picks a window's first address and keeps the visited-address list used for suggestions.
 * VisitedAddresses reads its file once, in the constructor. After that each Add changes the list
 * in memory and rewrites the whole file, newest address first.
 */
#include "korvane/rules/start_address.h"

#include <algorithm>

#include "common/files.h"
#include "common/text.h"
#include "korvane/analysis/service_hosts.h"
#include "korvane/rules/address_aliases.h"

namespace korvane::rules {

std::string StartAddress(const std::string& handedOver, const std::string& homePage) {
  // An empty handed-over address selects the home page. Either one goes through the same
  // navigation-form mapping.
  return ToNavigationAddress(handedOver.empty() ? homePage : handedOver);
}

bool IsFacebookVideoStart(std::string_view startAddress) {
  const std::string video = std::string(FacebookWebHost) + "/video/video.php?v=";
  // This is a case-sensitive prefix match, with or without the plain scheme. A different scheme,
  // host form or parameter order does not match.
  return startAddress.starts_with(video) || startAddress.starts_with("http://" + video);
}

// A missing file leaves the list empty. Lines are trimmed, blanks skipped, and later repeats
// dropped, so the first (newest) copy wins. At most Kept lines are read.
VisitedAddresses::VisitedAddresses(std::string path) : path_(std::move(path)) {
  auto content = ReadWholeFile(path_);
  if (!content) return;
  std::size_t pos = 0;
  while (pos < content->size() && items_.size() < Kept) {
    std::size_t end = content->find('\n', pos);
    if (end == std::string::npos) end = content->size();
    std::string line(Trimmed(std::string_view(*content).substr(pos, end - pos)));
    if (!line.empty() && std::find(items_.begin(), items_.end(), line) == items_.end())
      items_.push_back(std::move(line));
    pos = end + 1;
  }
}

void VisitedAddresses::Add(const std::string& raw) {
  const std::string address(Trimmed(raw));
  if (address.empty() || address.rfind("about:", 0) == 0 || address.find('\n') != std::string::npos) return;
  auto it = std::find(items_.begin(), items_.end(), address);
  // An address already first changes nothing, and no write is done.
  if (it == items_.begin() && it != items_.end()) return;
  if (it != items_.end()) items_.erase(it);
  items_.insert(items_.begin(), address);
  // Past Kept, the oldest entries at the back are dropped.
  if (items_.size() > Kept) items_.resize(Kept);
  std::string text;
  for (const auto& a : items_) text += a + "\n";
  WriteFileAtomic(path_, text);
}

}  // namespace korvane::rules
