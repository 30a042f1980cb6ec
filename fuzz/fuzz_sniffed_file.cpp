// The --sniffed file korvane-cli page reads: any text gives media whose fields hold no TAB or
// line end, and written back one per line they read again the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "korvane/cli/sniffed_file.h"

using namespace korvane;
using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto media = cli::ParseSniffed(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!media) {
    Require(error.starts_with("--sniffed line "));
    return 0;
  }
  std::string text;
  for (const SniffedMedia& m : *media) {
    for (const std::string* f : {&m.SniffedAddress, &m.SniffedSize, &m.SniffedKind})
      Require(f->find_first_of("\t\r\n") == std::string::npos);
    text += m.SniffedAddress + "\t" + m.SniffedSize + "\t" + m.SniffedKind + "\r\n";
  }
  const auto again = cli::ParseSniffed(text, error);
  Require(again && again->size() == media->size());
  for (std::size_t i = 0; i < media->size(); ++i)
    Require((*again)[i].SniffedAddress == (*media)[i].SniffedAddress &&
            (*again)[i].SniffedSize == (*media)[i].SniffedSize &&
            (*again)[i].SniffedKind == (*media)[i].SniffedKind);
  return 0;
}
