// INI files edited by hand or cut short: any text as FINI.ini or the user store, read, written
// and read back.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/user_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  static const std::string path = [] {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    return base + "/korvane-fuzz-ini-" + std::to_string(getpid()) + ".ini";
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  WriteFileAtomic(path, text);
  IniFile ini(path);
  ini.ReadString("Form", "Width", "");
  ini.ReadInteger("Form", "Width", 840);
  ini.ReadBool("mm", "wlps", false);
  ini.ReadSection("mm");
  // A key written with a value made of the input is found again.
  ini.WriteString("mm", "homepage", text.substr(0, 64));
  bool found = false;
  for (std::string key : ini.ReadSection("mm")) {
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    found = found || key == "homepage";
  }
  if (!found) abort();
  ini.DeleteKey("mm", "homepage");

  UserStore store(path);
  ReadRegistryValue(store, "ver");
  WriteRegistryValue(store, "tmpurl", text.substr(0, 256));
  // Stored values are escaped, so any bytes come back exactly.
  const std::string value = text.substr(0, 256);
  if (ReadRegistryValue(store, "tmpurl") != (value.empty() ? "0" : value)) abort();
  return 0;
}
