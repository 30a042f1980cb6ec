#pragma once
// Update archives and signatures made at test time: a zip built with libzip and a key pair made
// with libsodium, so no secret key or sample archive lives in the tree.
#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvane::update::testing {

struct Member {
  std::string name, content;
  bool symlink = false;     // recorded as a Unix symbolic link whose target is the content
  std::uint64_t zeros = 0;  // when set: this many zero bytes instead of the content, deflated
  bool stored = false;      // kept uncompressed, so a test can find and change its bytes
};

// Builds the archive at path; false when libzip fails.
inline bool MakeZip(const std::string& path, const std::vector<Member>& members) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  struct Zeros {
    std::uint64_t left;
  };
  for (const auto& m : members) {
    zip_source_t* src = nullptr;
    if (m.zeros) {
      auto fn = +[](void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) -> zip_int64_t {
        auto* zeros = static_cast<Zeros*>(user);
        switch (cmd) {
          case ZIP_SOURCE_OPEN:
          case ZIP_SOURCE_CLOSE:
            return 0;
          case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min<zip_uint64_t>(len, zeros->left);
            std::memset(data, 0, n);
            zeros->left -= n;
            return static_cast<zip_int64_t>(n);
          }
          case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            return sizeof(zip_stat_t);
          }
          case ZIP_SOURCE_FREE:
            delete zeros;
            return 0;
          case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, -1);
          default:
            return -1;
        }
      };
      src = zip_source_function(z, fn, new Zeros{m.zeros});
    } else {
      void* copy = std::malloc(m.content.size() + 1);
      std::memcpy(copy, m.content.data(), m.content.size());
      src = zip_source_buffer(z, copy, m.content.size(), 1);
    }
    const zip_int64_t index = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_RAW);
    if (index < 0) {
      zip_source_free(src);
      zip_discard(z);
      return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (m.zeros) zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 1);
    if (m.stored) zip_set_file_compression(z, i, ZIP_CM_STORE, 0);
    const mode_t mode = m.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0755);
    zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(mode) << 16);
  }
  return zip_close(z) == 0;
}

struct KeyPair {
  std::array<unsigned char, 32> publicKey{};
  std::array<unsigned char, 64> secretKey{};
  KeyPair() {
    if (sodium_init() >= 0) crypto_sign_keypair(publicKey.data(), secretKey.data());
  }
  std::string PublicHex() const {
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, publicKey.data(), publicKey.size());
    return hex;
  }
  // The 64 raw signature bytes over content.
  std::string Sign(const std::string& content) const {
    std::string sig(64, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                         secretKey.data());
    return sig;
  }
  std::string SignHex(const std::string& content) const {
    const std::string raw = Sign(content);
    char hex[129];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return std::string(hex) + "\n";
  }
};

}  // namespace korvane::update::testing
