#pragma once
// An INI file with the semantics of the Windows profile functions the settings were designed
// for: a missing file or key reads as the default, the first write creates the file, section
// and key names match without regard to case, a value in matching quotes reads without them,
// and a write keeps every other line (comments, unknown lines, order, line ends) as it stood.
//
// Files come from hand editing and from the original platform, so lines may end in CR LF, LF
// or CR, and the file may be UTF-16 (LE or BE, with BOM), UTF-8 (with or without BOM) or, when
// it is not valid UTF-8, Windows-1251. Names and values are UTF-8 here whatever the file holds;
// a write keeps the file's encoding, BOM and line ends, and turns the whole file into UTF-8 only
// when its encoding cannot hold what is written. A new file is UTF-8 without BOM, LF line ends.
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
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

  // The value as the profile functions return it (blanks around it and one pair of matching
  // surrounding quotes removed); nothing when the file, section or key is missing.
  std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Decimal (optionally signed, or "$"/"0x" hexadecimal) text; the default when the key is
  // missing or the value is not a number.
  std::int64_t ReadInteger(std::string_view section, std::string_view key, std::int64_t fallback) const;
  // Any non-zero number is true; "1"/"0" as written by WriteBool.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Each write reaches the disk at once (atomically); false when it could not be written, when
  // the file exists but cannot be read (it is never replaced then), or when a name holds a line
  // break (or the section a "]", the key a "="), which would not read back. Line breaks in a
  // value become spaces. Bytes of a name or value that are not UTF-8 are taken as Windows-1251.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Whether WriteString accepts these names.
  static bool WritableNames(std::string_view section, std::string_view key);
  bool WriteInteger(std::string_view section, std::string_view key, std::int64_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  // Removes the key (no-op when it is not there).
  bool DeleteKey(std::string_view section, std::string_view key);

  // Names of the keys of a section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;

 private:
  struct Snapshot;  // the file's lines as UTF-8, and how to write them back
  Snapshot Load() const;
  bool Store(const Snapshot& s);

  std::string path_;
  mode_t createMode_;
  mutable std::mutex mutex_;
};

}  // namespace korvane
