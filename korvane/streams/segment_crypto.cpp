/*
 * Decrypts an AES-128-CBC segment through OpenSSL's EVP interface and returns nullopt when the
 * input is refused or the cipher fails, including a bad padding check in the final block.
 */
#include <openssl/evp.h>

#include <memory>

#include "korvane/streams/stream_save.h"

namespace korvane::streams {

std::optional<std::string> DecryptAes128(std::string_view data, const std::array<unsigned char, 16>& key,
                                         const std::array<unsigned char, 16>& iv) {
  // Only whole 16-byte blocks, up to 1 GiB, are accepted; the bound keeps data.size() within the
  // int that EVP_DecryptUpdate takes.
  if (data.empty() || data.size() % 16 != 0 || data.size() > (1u << 30)) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1)
    return std::nullopt;
  // One spare block of room for what EVP writes; resize later keeps only written + last, which
  // drops the padding.
  std::string out(data.size() + 16, '\0');
  int written = 0, last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_DecryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), o + written, &last) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace korvane::streams
