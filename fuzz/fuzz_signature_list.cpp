// Whole "sgn.txt" files, as a user may edit them, read and tried against a file's first bytes:
// lines never hold a line end, and a matched type is one that a line of the file names.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "cachesearch/signatures.h"
#include "fuzz/fuzz_support.h"

using namespace cachesearch;
using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = korvane::fuzz::ScratchPath("sgn");
  if (size < kSignatureBytes) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), kSignatureBytes);
  const std::string file(reinterpret_cast<const char*>(data) + kSignatureBytes, size - kSignatureBytes);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << file; }
  const auto loaded = LoadSignatureList(path);
  Require(loaded.has_value());  // the file was just written
  const SignatureList& list = *loaded;
  for (const std::string& line : list) Require(line.find_first_of("\r\n") == std::string::npos);
  const std::string hex = HexText(bytes);
  Require(hex.size() == 2 * kSignatureBytes);
  for (auto flavour : {SignatureFlavour::Korvane, SignatureFlavour::Vantrel}) {
    try {
      const std::string type = MatchSignature(hex, list, flavour);
      if (type.empty()) continue;
      bool named = false;
      for (const std::string& line : list) named = named || line.find(type) != std::string::npos;
      Require(named);
    } catch (const SignatureError&) {
    }
  }
  return 0;
}
