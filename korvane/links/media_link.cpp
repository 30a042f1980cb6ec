/*
 * Small record tests: the list mark an alternate address gives, whether a kind is in the media
 * kind list, and whether an address may be stored.
 */
#include "korvane/links/media_link.h"

#include <string>

namespace korvane {

LinkMark LinkMarkOf(std::string_view altAddress, std::string_view address) {
  if (altAddress == "-") return LinkMark::Plain;
  if (altAddress == address) return LinkMark::Failed;
  return LinkMark::Page;
}

bool IsMediaKind(std::string_view kind) {
  // Semicolons on both sides match only whole entries, so "mp" finds nothing inside ";mp4;".
  std::string needle = ";";
  needle.append(kind);
  needle.push_back(';');
  return MediaKinds.find(needle) != std::string_view::npos;
}

bool IsStorableAddress(std::string_view address) {
  return address.find(FieldSeparator) == std::string_view::npos &&
         address.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace korvane
