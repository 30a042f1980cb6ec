#pragma once
// Remembered probe results, newest first: "Address@@#$%^&*(Final@@#$%^&*(Size@@#$%^&*(Kind".
// Lives in memory for the whole run; bounded to 1000 lines, cut to the newest 500.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/links/link_store.h"

namespace korvane {

class ProbeCache {
 public:
  const std::deque<std::string>& Lines() const { return lines_; }
  // The first line that starts with address + separator, or nullptr.
  const std::string* Find(std::string_view address) const;
  void InsertFront(std::string line);  // applies the 1000/500 bound
  // Seeding: the line Address, "-", size, kind goes to the top unless an equal line is there.
  void Seed(std::string_view address, std::string_view size = UnknownSize, std::string_view kind = {});
  void Clear() { lines_.clear(); }

  // First step of the refresh cycle: records with a remembered result get Size and Kind from
  // it; returns UnprobedLinks (a copy of the store whose Size lines hold each record's position,
  // cached records removed).
  std::vector<std::string> Lookup(LinkStore& pageLinks) const;

 private:
  std::deque<std::string> lines_;
};

// Read by probe workers without a lock; written only on the UI thread.
using ProbeGenerationCounter = std::atomic<std::uint32_t>;

}  // namespace korvane
