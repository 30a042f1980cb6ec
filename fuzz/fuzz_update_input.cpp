// What the maker's site sends: any bytes as the settings page (elements, entries, the
// signature file) or as the update archive. Unpacking never writes anything but the updater
// and its companion file, whatever the archive names or claims.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/files.h"
#include "fuzz/fuzz_support.h"
#include "korvane/update/settings_page.h"
#include "korvane/update/update_archive.h"
#include "korvane/update/update_signature.h"

namespace {

// In memory-backed storage, where the flush after every write costs nothing.
const std::string& Folder() {
  static const std::string folder = korvane::fuzz::ScratchFolder("update");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    const std::string& folder = Folder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string archive = folder + "in.zip";
    if (!korvane::WriteFileAtomic(archive, std::string(input))) std::abort();
    const int unpacked = korvane::update::UnpackUpdate(archive, folder);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name != "in.zip" && name != "update" && name != "update.ini") std::abort();
      if (name != "in.zip" && !e.is_regular_file()) std::abort();
      files += name != "in.zip";
    }
    if (files != unpacked) std::abort();
    return 0;
  }
  if (auto page = korvane::update::ReadSettingsPage(input)) {
    (void)page->Entry(1);
  }
  (void)korvane::update::ElementText(input, "msg");
  (void)korvane::update::ParseSignature(input);
  (void)korvane::update::ParsePublicKey(input);
  return 0;
}
