// FINI.ini of any bytes under the service chooser and the settings window: the stored choice
// always checks one of the buttons, and the chooser's OK gives the same pages whatever else the
// file held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/files.h"
#include "fuzz/fuzz_support.h"
#include "common/ini_file.h"
#include "korvane/rules/settings_choices.h"

namespace {

// In memory-backed storage: every write is flushed to disk, which on a disk folder held the
// target to a few hundred runs a second.
const std::string& IniPath() {
  static const std::string path = korvane::fuzz::ScratchFolder("settings") + "FINI.ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane::rules;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!korvane::WriteFileAtomic(IniPath(), bytes)) abort();
  korvane::IniFile ini(IniPath());
  const int tag = CheckedServiceTag(ini);
  if (tag < 0 || tag >= kChooserServices) abort();
  const SearchPages current = ReadSearchPages(ini);
  // The first line of the input is typed into every field.
  const std::string field = bytes.substr(0, bytes.find('\n'));
  ApplySettings(ini, current, field, field, field);
  static const std::vector<SearchPages> chosen = [] {
    korvane::IniFile clean(IniPath() + ".fresh");
    std::vector<SearchPages> pages;
    for (int t = 0; t < kChooserServices; ++t) pages.push_back(ChooseService(clean, t));
    return pages;
  }();
  if (ChooseService(ini, tag) != chosen[static_cast<std::size_t>(tag)]) abort();
  return 0;
}
