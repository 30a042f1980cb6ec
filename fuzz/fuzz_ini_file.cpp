// INI files edited by hand, cut short or brought over from another platform: any bytes as
// FINI.ini or the user store (any encoding, any line ends), read, written and read again. A
// write changes only the key written, and writing the same value twice gives the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "common/user_store.h"

namespace {

using namespace korvane;

using Values = std::map<std::pair<std::string, std::string>, std::string>;  // (section, key) -> value

constexpr const char* kSections[] = {"Form", "mm", "", "Korvane", "Store", "Поиск"};

// Every key of the sections, as read; a key the file lists must read back.
Values ReadAll(const IniFile& ini) {
  Values values;
  for (const char* section : kSections) {
    for (const auto& key : ini.ReadSection(section)) {
      auto value = ini.ReadValue(section, key);
      if (!value) abort();
      values.emplace(std::pair{std::string(section), AsciiLowerCase(key)}, *value);
    }
  }
  return values;
}

// The values are the same apart from the one key written.
void ExpectSameBut(Values a, Values b, const std::string& section, const std::string& key) {
  a.erase({section, key});
  b.erase({section, key});
  if (a != b) abort();
}

// Writes the key twice: the second write must leave the bytes as the first wrote them.
void WriteTwice(IniFile& ini, const char* section, const char* key, const std::string& value) {
  if (!ini.WriteString(section, key, value)) abort();
  const auto first = ReadWholeFile(ini.Path());
  if (!ini.WriteString(section, key, value)) abort();
  if (ReadWholeFile(ini.Path()) != first) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    return base + "/korvane-fuzz-ini-" + std::to_string(getpid()) + ".ini";
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!WriteFileAtomic(path, text)) abort();
  IniFile ini(path);
  ini.ReadInteger("Form", "Width", 840);
  ini.ReadBool("mm", "wlps", false);
  const Values before = ReadAll(ini);

  // A plain value comes back exactly, whatever the file's encoding and line ends.
  const std::string plain = "http://a.test/x";
  WriteTwice(ini, "mm", "homepage", plain);
  if (ini.ReadValue("mm", "homepage") != plain) abort();
  const Values afterPlain = ReadAll(ini);
  ExpectSameBut(before, afterPlain, "mm", "homepage");

  // Any bytes as a value: found again, nothing else changed.
  WriteTwice(ini, "Form", "hnt", text.substr(0, 64));
  if (!ini.ReadValue("Form", "hnt")) abort();
  const Values afterAny = ReadAll(ini);
  ExpectSameBut(afterPlain, afterAny, "Form", "hnt");

  if (!ini.DeleteKey("mm", "homepage")) abort();
  const Values afterDelete = ReadAll(ini);
  ExpectSameBut(afterAny, afterDelete, "mm", "homepage");
  // Deleting a key the file brought, with whatever bytes it held, changes nothing else.
  for (const char* section : kSections) {
    const auto keys = ini.ReadSection(section);
    if (keys.empty()) continue;
    if (!ini.DeleteKey(section, keys.front())) abort();
    ExpectSameBut(afterDelete, ReadAll(ini), section, AsciiLowerCase(keys.front()));
    break;
  }

  UserStore store(path);
  ReadRegistryValue(store, "ver");
  const std::string value = text.substr(0, 256);
  if (!WriteRegistryValue(store, "tmpurl", value)) abort();
  // Stored values are escaped, so any bytes come back exactly.
  if (ReadRegistryValue(store, "tmpurl") != (value.empty() ? "0" : value)) abort();
  return 0;
}
