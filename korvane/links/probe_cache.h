#pragma once
// Remembered probe results, newest first: "Address@@#$%^&*(Final@@#$%^&*(Size@@#$%^&*(Kind".
// Lives in memory for the whole run; bounded to 1000 lines, cut to the newest 500.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvane/links/link_store.h"

namespace korvane {

class ProbeCache {
 public:
  const std::deque<std::string>& Lines() const { return lines_; }
  // The newest line whose address (its text before the first separator) is address, or nullptr.
  const std::string* Find(std::string_view address) const;
  // Lines with a line break or more than four fields are dropped.
  void InsertFront(std::string line);  // applies the 1000/500 bound
  // One finished probe batch: the lines go to the front one by one, then the bound applies once.
  void InsertFront(std::vector<std::string> lines);
  // Seeding: the line Address, "-", size, kind goes to the top unless an equal line is there.
  // An address (or size, kind) that would make the line split otherwise is not seeded.
  void Seed(std::string_view address, std::string_view size = UnknownSize, std::string_view kind = {});
  void Clear();

  // First step of the refresh cycle: records with a remembered result get Size and Kind from
  // it; returns UnprobedLinks (a copy of the store whose Size lines hold each record's position,
  // cached records removed).
  std::vector<std::string> Lookup(LinkStore& pageLinks) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void PushFront(std::string line);
  void PopBack();
  // Lines carry consecutive numbers, the newest the highest, so the line numbered id stands at
  // position newest_ - id. The index maps an address (a line's text before its first separator)
  // to the numbers of its lines, oldest first.
  std::deque<std::string> lines_;
  std::uint64_t newest_ = 0;
  std::unordered_map<std::string, std::deque<std::uint64_t>, Hash, std::equal_to<>> index_;
};

// The line the prober remembers for a probed address.
std::string ProbeCacheLine(std::string_view address, std::string_view finalAddress, std::string_view size,
                           std::string_view kind);

// Read by probe workers without a lock; written only on the UI thread.
using ProbeGenerationCounter = std::atomic<std::uint32_t>;

}  // namespace korvane
