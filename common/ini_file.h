#pragma once
// An INI file with the semantics of the Windows profile functions the settings were designed
// for: a missing file or key reads as the default, the first write creates the file, section
// and key names match without regard to case, and a write keeps every other line (comments,
// unknown lines, order) as it stood. Values are 8-bit text (UTF-8 here).
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class IniFile {
 public:
  // createMode: permission bits of a file this object creates (less the umask); an existing
  // file keeps its own bits, narrowed to these.
  explicit IniFile(std::string path, mode_t createMode = 0666);

  const std::string& Path() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Decimal (optionally signed, or "$"/"0x" hexadecimal) text; the default when the key is
  // missing or the value is not a number.
  std::int64_t ReadInteger(std::string_view section, std::string_view key, std::int64_t fallback) const;
  // Any non-zero number is true; "1"/"0" as written by WriteBool.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Each write reaches the disk at once (atomically); false when it could not be written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  // Removes the key (no-op when it is not there).
  bool DeleteKey(std::string_view section, std::string_view key);

  // Names of the keys of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;

 private:
  struct Snapshot {
    std::vector<std::string> lines;  // without line ends
    std::string eol = "\n";
    bool exists = false;
  };
  Snapshot Load() const;
  bool Store(const Snapshot& s);

  std::string path_;
  mode_t createMode_;
  mutable std::mutex mutex_;
};

}  // namespace korvane
