#pragma once
// File typing by leading bytes: the rule set is the lines of sgn.txt, tried in file order.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace cachesearch {

using SignatureList = std::vector<std::string>;

// The two programs read a line without "_" differently: Korvane takes the whole line as both
// pattern and type name, Vantrel never matches it.
enum class SignatureFlavour { Korvane, Vantrel };

// Raised when a skip group's count is not a decimal number.
struct SignatureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// At most this many leading bytes decide a file's type.
inline constexpr std::size_t kSignatureBytes = 13;

// Lines of a text file (CR LF, LF or CR), or why it cannot be read.
korvane::Result<SignatureList> LoadSignatureList(const std::string& path);

// Uppercase hex text of up to kSignatureBytes leading bytes, two digits per byte.
std::string HexText(std::string_view bytes);

// Type name of the first line whose pattern matches hex, or empty. Throws SignatureError.
std::string MatchSignature(std::string_view hex, const SignatureList& list, SignatureFlavour flavour);

// Reads the first bytes of the file's body (see entry_body.h: a cache entry's stored response,
// a plain file itself) and matches them. Throws std::system_error when the file cannot be read.
std::string SniffFileType(const std::string& path, const SignatureList& list, SignatureFlavour flavour);

// The same, with the size of the body read (traffic capture names copies after the link of
// that size). Throws as SniffFileType.
struct SniffedFile {
  std::string type;
  std::int64_t size = 0;
};
SniffedFile SniffFileTypeAndSize(const std::string& path, const SignatureList& list,
                                 SignatureFlavour flavour);

}  // namespace cachesearch
