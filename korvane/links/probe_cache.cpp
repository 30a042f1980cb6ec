#include "korvane/links/probe_cache.h"

#include <string>

namespace korvane {

namespace {

constexpr std::size_t kBound = 1000;  // more lines than this ...
constexpr std::size_t kKept = 500;    // ... and only the newest this many stay

std::string_view KeyOf(std::string_view line) { return line.substr(0, line.find(FieldSeparator)); }

// Field i of a cache line (0 address, 1 final address, 2 size, 3 kind); empty when missing.
std::string_view CacheField(std::string_view line, int i) {
  for (; i > 0; --i) {
    std::size_t at = line.find(FieldSeparator);
    if (at == std::string_view::npos) return {};
    line.remove_prefix(at + FieldSeparator.size());
  }
  return line.substr(0, line.find(FieldSeparator));
}

// A line of four fields at most: an address or a redirect holding the separator would shift
// the fields, or give the line another address's key.
bool IsStorableLine(std::string_view line) {
  if (line.find_first_of("\r\n") != std::string_view::npos) return false;
  int separators = 0;
  for (std::size_t at = line.find(FieldSeparator); at != std::string_view::npos;
       at = line.find(FieldSeparator, at + FieldSeparator.size()))
    if (++separators > 3) return false;
  return true;
}

}  // namespace

std::string ProbeCacheLine(std::string_view address, std::string_view finalAddress, std::string_view size,
                           std::string_view kind) {
  std::string line;
  line.reserve(address.size() + finalAddress.size() + size.size() + kind.size() + 3 * FieldSeparator.size());
  line.append(address).append(FieldSeparator).append(finalAddress).append(FieldSeparator);
  line.append(size).append(FieldSeparator).append(kind);
  return line;
}

const std::string* ProbeCache::Find(std::string_view address) const {
  // A line's key ends at its first separator, so an address holding one has no line of its own:
  // a prefix match would hand it the result of the address before its separator.
  if (address.find(FieldSeparator) != std::string_view::npos) return nullptr;
  auto it = index_.find(address);
  if (it == index_.end() || it->second.empty()) return nullptr;
  return &lines_[newest_ - it->second.back()];
}

void ProbeCache::PushFront(std::string line) {
  lines_.push_front(std::move(line));
  ++newest_;
  index_[std::string(KeyOf(lines_.front()))].push_back(newest_);
}

void ProbeCache::PopBack() {
  auto it = index_.find(KeyOf(lines_.back()));
  if (it != index_.end()) {
    it->second.pop_front();  // the oldest line overall is the oldest of its address
    if (it->second.empty()) index_.erase(it);
  }
  lines_.pop_back();
}

void ProbeCache::InsertFront(std::string line) {
  std::vector<std::string> one;
  one.push_back(std::move(line));
  InsertFront(std::move(one));
}

void ProbeCache::InsertFront(std::vector<std::string> lines) {
  for (auto& line : lines)
    if (IsStorableLine(line)) PushFront(std::move(line));
  if (lines_.size() > kBound)
    while (lines_.size() > kKept) PopBack();
}

void ProbeCache::Seed(std::string_view address, std::string_view size, std::string_view kind) {
  if (!IsStorableAddress(address)) return;
  std::string line = ProbeCacheLine(address, "-", size, kind);
  if (!IsStorableLine(line)) return;
  auto it = index_.find(KeyOf(line));
  if (it != index_.end())
    for (std::uint64_t id : it->second)
      if (lines_[newest_ - id] == line) return;
  // Only a finished probe batch cuts the cache; seeding just adds.
  PushFront(std::move(line));
}

void ProbeCache::Clear() {
  lines_.clear();
  index_.clear();
}

std::vector<std::string> ProbeCache::Lookup(LinkStore& pageLinks) const {
  std::vector<std::string> unprobed;
  const std::size_t records = pageLinks.RecordCount();
  unprobed.reserve(records * LinkFieldCount);
  for (std::size_t k = 0; k < records; ++k) {
    if (const std::string* hit = Find(pageLinks.Field(k, LinkField::Address))) {
      pageLinks.SetField(k, LinkField::Kind, std::string(CacheField(*hit, 3)));
      pageLinks.SetField(k, LinkField::Size, std::string(CacheField(*hit, 2)));
      continue;
    }
    for (int f = 0; f < LinkFieldCount; ++f) {
      const auto field = static_cast<LinkField>(f);
      unprobed.push_back(field == LinkField::Size ? std::to_string(k) : pageLinks.Field(k, field));
    }
  }
  return unprobed;
}

}  // namespace korvane
