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

// Exactly 64 hex digits; nothing for any other text.
std::optional<PublicKey> ParsePublicKey(std::string_view text);
// The .sig file: 64 raw bytes, or 128 hex digits and an optional line break.
std::optional<Signature> ParseSignature(std::string_view file);
// True when the signature over the whole file verifies with the key.
bool VerifyFileSignature(const std::string& path, const Signature& signature, const PublicKey& key);

}  // namespace korvane::update
