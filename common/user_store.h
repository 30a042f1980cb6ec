#pragma once
// Per-user state that outlives a re-installation: one INI file in ConfigFolder() standing in
// for a registry key. Values are kept scrambled with a six-digit key; the key is a setting of
// the store itself ([Store] ScrambleKey), defaulting to DefaultScrambleKey, so every program
// that reads these values agrees on it without it being built into each of them.
#include <string>
#include <string_view>

#include "common/ini_file.h"

namespace korvane {

inline constexpr std::string_view DefaultScrambleKey = "418273";
inline constexpr std::string_view UserStoreFileName = "user.ini";

class UserStore {
 public:
  // The file is created with mode 0600 at the first write.
  explicit UserStore(std::string filePath);
  // ConfigFolder() + UserStoreFileName.
  static UserStore ForCurrentUser();

  // The raw (scrambled) value, empty when missing.
  std::string ReadRaw(std::string_view name) const;
  bool WriteRaw(std::string_view name, std::string_view scrambled);
  // Six decimal digits from [Store] ScrambleKey, or DefaultScrambleKey when unset or malformed.
  std::string ScrambleKey() const;
  const std::string& Path() const { return ini_.Path(); }

 private:
  IniFile ini_;
};

// Byte p gets the key digit at (p + 1) mod 6 added (modulo 256); Unscramble subtracts it.
std::string ScrambleValue(std::string_view text, std::string_view key = DefaultScrambleKey);
std::string UnscrambleValue(std::string_view text, std::string_view key = DefaultScrambleKey);

// The unscrambled value; "0" when the store cannot be read or the value is missing or empty.
std::string ReadRegistryValue(const UserStore& store, std::string_view name);
// Writes the scrambled value; an empty text is stored empty. True when it was written.
bool WriteRegistryValue(UserStore& store, std::string_view name, std::string_view value);

}  // namespace korvane
