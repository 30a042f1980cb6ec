#pragma once
// The first page of a program window and the addresses the address box suggests.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::rules {

// The start address of a window: the handed-over one when there is one, else the home page.
// Both in navigation form.
std::string StartAddress(const std::string& handedOver, const std::string& homePage);

// A window started for a Facebook video page (with or without "http://"; the video's id
// following "video.php?v=") raises the flag the Facebook extractor acts on.
bool IsFacebookVideoStart(std::string_view startAddress);

// Addresses Korvane has visited, newest first, one per line in a small file.
class VisitedAddresses {
 public:
  static constexpr std::size_t Kept = 500;
  explicit VisitedAddresses(std::string path);
  const std::vector<std::string>& Items() const { return items_; }
  // Moves the address to the front; saves. Blank and "about:" addresses are not kept.
  void Add(const std::string& address);

 private:
  std::string path_;
  std::vector<std::string> items_;
};

}  // namespace korvane::rules
