/*
 * Turns the update key and signature texts into fixed byte arrays and checks a file's detached
 * Ed25519 signature with libsodium, reading the whole file through a read-only mapping.
 */
#include "korvane/update/update_signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::update {
namespace {

template <std::size_t N>
std::optional<std::array<unsigned char, N>> FromHex(std::string_view text) {
  // Length and digit checks run first, so any text that is not exactly 2N hex digits is refused
  // outright.
  if (text.size() != 2 * N) return std::nullopt;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  std::array<unsigned char, N> out{};
  std::size_t written = 0;
  if (sodium_hex2bin(out.data(), N, text.data(), text.size(), nullptr, &written, nullptr) != 0 ||
      written != N)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<PublicKey> ParsePublicKey(std::string_view text) { return FromHex<32>(text); }

std::optional<Signature> ParseSignature(std::string_view file) {
  // A 64-byte input is taken raw before any line break is stripped, so raw bytes that happen to
  // end in '\n' are never cut.
  if (file.size() == 64) {
    Signature s{};
    std::copy(file.begin(), file.end(), s.begin());
    return s;
  }
  // Only one line break is removed, so "\n\n" leaves one and the hex check fails.
  if (file.ends_with("\r\n"))
    file.remove_suffix(2);
  else if (file.ends_with('\n'))
    file.remove_suffix(1);
  return FromHex<64>(file);
}

bool VerifyFileSignature(const std::string& path, const Signature& signature, const PublicKey& key) {
  if (sodium_init() < 0) return false;
  // O_NOFOLLOW refuses a link at path, and fstat checks the same open descriptor for a regular
  // file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::size_t>(st.st_size);
    // A zero-length file cannot be mapped, so it is verified over zero bytes directly.
    if (size == 0) {
      ok = crypto_sign_verify_detached(signature.data(), nullptr, 0, key.data()) == 0;
    } else if (void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0); map != MAP_FAILED) {
      ok = crypto_sign_verify_detached(signature.data(), static_cast<const unsigned char*>(map), size,
                                       key.data()) == 0;
      munmap(map, size);
    }
  }
  close(fd);
  return ok;
}

}  // namespace korvane::update
