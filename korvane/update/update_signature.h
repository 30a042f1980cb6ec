#pragma once
// The update archive's detached Ed25519 signature: the archive runs nothing unless the maker's
// key signed it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/ini_file.h"

namespace korvane::update {

using PublicKey = std::array<unsigned char, 32>;
using Signature = std::array<unsigned char, 64>;

// The maker's public key, used while FINI.ini "upd"/"key" is missing. Its secret half is
// kept by whoever signs releases, never in this tree.
inline constexpr std::string_view DefaultUpdateKey =
    "e4e69bd051f2e035a0e421bfe4ff702e3e1758f4258859e7ae771ad3615d4ea5";

// "upd"/"key", or DefaultUpdateKey when the key is missing.
std::string UpdateKeyText(const IniFile& settings);
// Exactly 64 hex digits; nothing for any other text.
std::optional<PublicKey> ParsePublicKey(std::string_view text);
// The .sig file: 64 raw bytes, or 128 hex digits and an optional line break.
std::optional<Signature> ParseSignature(std::string_view file);
// True when the signature over the whole file verifies with the key.
bool VerifyFileSignature(const std::string& path, const Signature& signature, const PublicKey& key);

}  // namespace korvane::update
