/*
 * Keeps per-user values in one ini section, each scrambled and then percent-escaped. Writing
 * scrambles with the key read from the settings section, then escapes; reading unescapes, then
 * unscrambles with the same key. Scrambling adds each key character's code to a byte modulo 256
 * and unscrambling subtracts it, so any bytes round-trip. A key must be six decimal digits;
 * anything else falls back to DefaultScrambleKey.
 */
#include "common/user_store.h"

#include "common/paths.h"

namespace korvane {
namespace {

constexpr std::string_view kValues = "Korvane";
constexpr std::string_view kSettings = "Store";

// Scrambled bytes may be anything, line breaks and NUL included: the file holds them with
// every byte outside printable ASCII (and "%" itself) as %XX. Quotes are escaped too: a value
// that began and ended with the same quote would otherwise be read without them.
std::string Escape(std::string_view raw) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char byte : raw) {
    const auto c = static_cast<unsigned char>(byte);
    if (c > 0x20 && c < 0x7F && c != '%' && c != '"' && c != '\'') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' decodes only when two hex digits follow; otherwise it is copied as it is. Escape
    // always writes %XX with upper-case hex, so its output decodes exactly.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsKey(std::string_view k) {
  if (k.size() != 6) return false;
  for (char c : k)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Shift(std::string_view text, std::string_view key, int sign) {
  if (!IsKey(key)) key = DefaultScrambleKey;
  std::string out(text);
  for (std::size_t p = 0; p < out.size(); ++p) {
    auto b = static_cast<unsigned char>(out[p]);
    // Byte p uses key character (p+1) mod 6, so byte 0 uses the second character and byte 5 the
    // first. The character code is added, not the digit: 'A' (65) with '3' (51) gives 116, and 116
    // - 51 gives 65 back.
    auto k = static_cast<unsigned char>(key[(p + 1) % 6]);
    out[p] = static_cast<char>(static_cast<unsigned char>(b + sign * k));
  }
  return out;
}

}  // namespace

UserStore::UserStore(std::string filePath) : ini_(std::move(filePath), 0600) {}

UserStore UserStore::ForCurrentUser() { return UserStore(ConfigFolder() + std::string(UserStoreFileName)); }

std::string UserStore::ReadRaw(std::string_view name) const {
  return Unescape(ini_.ReadString(kValues, name, ""));
}

bool UserStore::WriteRaw(std::string_view name, std::string_view scrambled) {
  return ini_.WriteString(kValues, name, Escape(scrambled));
}

std::string UserStore::ScrambleKey() const {
  std::string k = ini_.ReadString(kSettings, "ScrambleKey", DefaultScrambleKey);
  return IsKey(k) ? k : std::string(DefaultScrambleKey);
}

std::string ScrambleValue(std::string_view text, std::string_view key) { return Shift(text, key, 1); }
std::string UnscrambleValue(std::string_view text, std::string_view key) { return Shift(text, key, -1); }

std::string ReadRegistryValue(const UserStore& store, std::string_view name) {
  std::string raw = store.ReadRaw(name);
  // An absent or empty stored value reads as "0" without being unscrambled.
  if (raw.empty()) return "0";
  return UnscrambleValue(raw, store.ScrambleKey());
}

bool WriteRegistryValue(UserStore& store, std::string_view name, std::string_view value) {
  return store.WriteRaw(name, ScrambleValue(value, store.ScrambleKey()));
}

}  // namespace korvane
