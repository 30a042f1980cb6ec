// A favourites folder holding a shortcut file of any bytes (as other programs and hand editing
// leave them): the address read is at most 1024 characters, and the menu walk lists the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "fuzz/fuzz_support.h"
#include "korvane/rules/favourites.h"

namespace {

std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// In memory-backed storage, where the flush after every write costs nothing.
const std::string& Folder() {
  static const std::string folder = korvane::fuzz::ScratchFolder("favourites");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane::rules;
  const std::string path = Folder() + "entry.url";
  if (!korvane::WriteFileAtomic(path, std::string(reinterpret_cast<const char*>(data), size))) abort();
  const std::string address = ReadShortcutAddress(path);
  if (Characters(address) > 1024) abort();
  const auto items = ReadFavourites(Folder());
  if (items.size() != 1 || items[0].address != address) abort();
  return 0;
}
