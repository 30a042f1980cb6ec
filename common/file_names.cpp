#include "common/file_names.h"

#include <cstring>

namespace korvane {

std::string CleanFileName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\"*/:<>?\\|", c) != nullptr) continue;
    out.push_back(c);
  }
  return out;
}

std::string FitFileName(std::string_view stem, std::string_view ext, std::size_t limit) {
  if (stem.size() + ext.size() <= limit) return std::string(stem) + std::string(ext);
  std::size_t room = ext.size() < limit ? limit - ext.size() : 0;
  // Back off to the first byte of a UTF-8 character; no character is longer than four bytes,
  // so text that is not UTF-8 still keeps its stem.
  for (std::size_t back = 0; back < 3 && room > 0 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80;
       ++back)
    --room;
  return std::string(stem.substr(0, room)) + std::string(ext);
}

}  // namespace korvane
