#pragma once
// Probe batches: UnprobedLinks cut in order into batches of 1, 2, 3, ... records (the last
// takes what remains), each named by its key "start,count=" + every address + separator.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

std::vector<std::string> FormBatchKeys(const std::vector<std::string>& unprobedLinks);

struct BatchKey {
  std::size_t start = 0;
  std::size_t count = 0;
  std::vector<std::string> addresses;
};
std::optional<BatchKey> ParseBatchKey(std::string_view key);

}  // namespace korvane
