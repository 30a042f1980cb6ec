// Probe cache lines and seeds made from page addresses and server answers, then a page's links
// looked up in the cache: a record only ever gets the size and kind of the newest line whose
// address is its own, and the records left to probe keep their positions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "korvane/links/link_store.h"
#include "korvane/links/probe_cache.h"

namespace {

using namespace korvane;
using korvane::fuzz::Require;

// Items of a field, cut at 0x1E (so items may hold line breaks and separators).
std::vector<std::string> Items(const std::string& field) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t cut; (cut = field.find('\x1e', at)) != std::string::npos; at = cut + 1)
    out.push_back(field.substr(at, cut - at));
  out.push_back(field.substr(at));
  return out;
}

std::string_view Part(std::string_view line, int i) {
  for (; i > 0; --i) {
    const std::size_t at = line.find(FieldSeparator);
    if (at == std::string_view::npos) return {};
    line.remove_prefix(at + FieldSeparator.size());
  }
  return line.substr(0, line.find(FieldSeparator));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto f = korvane::fuzz::Fields(data, size, 4);
  ProbeCache cache;
  // Remembered probe results: four items make one line; a field's lines form one batch.
  const auto results = Items(f[0]);
  std::vector<std::string> batch;
  for (std::size_t i = 0; i + 3 < results.size(); i += 4)
    batch.push_back(ProbeCacheLine(results[i], results[i + 1], results[i + 2], results[i + 3]));
  cache.InsertFront(std::move(batch));
  for (const std::string& line : Items(f[1])) cache.InsertFront(line);  // whole lines as given
  const auto seeds = Items(f[2]);
  for (std::size_t i = 0; i + 2 < seeds.size(); i += 3) cache.Seed(seeds[i], seeds[i + 1], seeds[i + 2]);

  LinkStore store;
  const auto addresses = Items(f[3]);
  for (const std::string& address : addresses)
    store.Append({"T", "", address, "", "unset", "p", "-", "unset"});
  const auto unprobed = cache.Lookup(store);
  Require(unprobed.size() % LinkFieldCount == 0);

  std::size_t next = 0;  // the next unprobed record
  for (std::size_t k = 0; k < store.RecordCount(); ++k) {
    const std::string& address = addresses[k];
    if (next < unprobed.size() &&
        unprobed[next + static_cast<std::size_t>(LinkField::Size)] == std::to_string(k)) {
      Require(unprobed[next + static_cast<std::size_t>(LinkField::Address)] == address);
      next += LinkFieldCount;
      continue;
    }
    // Restored from the cache: the newest line that is this address's own.
    const std::string* own = nullptr;
    for (const std::string& line : cache.Lines())
      if (Part(line, 0) == address) {
        own = &line;
        break;
      }
    Require(own != nullptr);
    Require(store.Field(k, LinkField::Size) == Part(*own, 2));
    Require(store.Field(k, LinkField::Kind) == Part(*own, 3));
  }
  Require(next == unprobed.size());
  // Every kept line is one line of at most four fields.
  for (const std::string& line : cache.Lines()) {
    Require(line.find_first_of("\r\n") == std::string::npos);
    std::size_t separators = 0;
    for (std::size_t at = line.find(FieldSeparator); at != std::string::npos;
         at = line.find(FieldSeparator, at + FieldSeparator.size()))
      ++separators;
    Require(separators <= 3);
  }
  return 0;
}
