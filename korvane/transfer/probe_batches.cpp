/*
 * Splits the unprobed links into batches of growing size, encodes each batch as a text key, and
 * parses such a key back into its start, count and addresses.
 */
#include "korvane/transfer/probe_batches.h"

#include <algorithm>

#include "common/text.h"
#include "korvane/links/media_link.h"

namespace korvane {

std::vector<std::string> FormBatchKeys(const std::vector<std::string>& unprobedLinks) {
  std::vector<std::string> keys;
  const std::size_t n = unprobedLinks.size() / LinkFieldCount;
  std::size_t start = 0;
  // Batch sizes run 1, 2, 3 and so on, the last cut to what remains: for 5 links the keys begin
  // "0,1=", "1,2=" and "3,2=", each followed by its addresses, each ending with FieldSeparator.
  for (std::size_t size = 1; start < n; ++size) {
    const std::size_t count = std::min(size, n - start);
    std::string key = std::to_string(start) + "," + std::to_string(count) + "=";
    for (std::size_t r = start; r < start + count; ++r) {
      key += unprobedLinks[FieldLine(r, LinkField::Address)];
      key += FieldSeparator;
    }
    keys.push_back(std::move(key));
    start += count;
  }
  return keys;
}

std::optional<BatchKey> ParseBatchKey(std::string_view key) {
  auto comma = key.find(',');
  auto eq = key.find('=');
  // Only the first comma and the first '=' count, so addresses after '=' may contain either.
  if (comma == std::string_view::npos || eq == std::string_view::npos || eq < comma) return std::nullopt;
  BatchKey out;
  auto num = [](std::string_view s, std::size_t& v) {
    const auto n = WholeNumber(s);
    if (n) v = static_cast<std::size_t>(*n);
    return n.has_value();
  };
  if (!num(key.substr(0, comma), out.start) || !num(key.substr(comma + 1, eq - comma - 1), out.count))
    return std::nullopt;
  std::string_view list = key.substr(eq + 1);
  for (std::size_t k = 0; k < out.count; ++k) {
    // A count past the addresses listed is no key this program formed (and could be huge).
    if (k > 0 && list.empty()) return std::nullopt;
    auto sep = list.find(FieldSeparator);
    out.addresses.emplace_back(list.substr(0, sep));
    // The separator after the last address leaves an empty list, so a key of count 2 listing A and
    // B parses back to exactly those two.
    list = sep == std::string_view::npos ? std::string_view() : list.substr(sep + FieldSeparator.size());
  }
  return out;
}

}  // namespace korvane
