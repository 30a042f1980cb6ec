// Probe batch keys: formed from a page's addresses and read back they give each batch's start,
// count and addresses; any key text parses without running away.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "korvane/links/media_link.h"
#include "korvane/transfer/probe_batches.h"

using namespace korvane;
using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto key = ParseBatchKey(text)) Require(key->addresses.size() == key->count);

  // The store holds only addresses that cannot split a key; those are the ones keys are made of.
  std::vector<std::string> records;
  std::vector<std::string> addresses;
  std::size_t at = 0;
  for (std::size_t cut = 0; cut != std::string_view::npos; at = cut + 1) {
    cut = text.find('\n', at);
    std::string address(text.substr(at, cut == std::string_view::npos ? cut : cut - at));
    if (address.empty() || !IsStorableAddress(address)) continue;
    for (int f = 0; f < LinkFieldCount; ++f)
      records.push_back(f == static_cast<int>(LinkField::Address) ? address : std::to_string(f));
    addresses.push_back(std::move(address));
  }
  std::size_t start = 0;
  for (const std::string& formed : FormBatchKeys(records)) {
    const auto key = ParseBatchKey(formed);
    Require(key && key->start == start && key->count >= 1);
    for (std::size_t k = 0; k < key->count; ++k) Require(key->addresses[k] == addresses[start + k]);
    start += key->count;
  }
  Require(start == addresses.size());
  return 0;
}
