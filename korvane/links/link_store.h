#pragma once
// PageLinks: the records of the current page as one plain list of lines, eight per record.
// An index of line counts answers "does this line stand anywhere in the store" in O(1),
// which the duplicate test of AddMediaLink and UniqueTitle ask for every added link.
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvane/links/media_link.h"

namespace korvane {

// The SHA-256 of a store's text: whether the store changed, told without keeping a second copy
// of it (pages choose the text, so a weaker hash could be made to collide). A default one is the
// empty store's, as the empty text was.
class StoreDigest {
 public:
  StoreDigest();
  explicit StoreDigest(const std::array<unsigned char, 32>& bytes) : bytes_(bytes) {}
  void clear() { *this = StoreDigest(); }
  bool operator==(const StoreDigest&) const = default;

 private:
  std::array<unsigned char, 32> bytes_;
};

class LinkStore {
 public:
  LinkStore();
  LinkStore(const LinkStore& other);
  LinkStore(LinkStore&& other);
  LinkStore& operator=(const LinkStore& other);
  LinkStore& operator=(LinkStore&& other);
  ~LinkStore();

  const std::deque<std::string>& Lines() const { return lines_; }
  std::size_t LineCount() const { return lines_.size(); }
  std::size_t RecordCount() const { return lines_.size() / LinkFieldCount; }
  bool Empty() const { return lines_.empty(); }

  const std::string& Field(std::size_t record, LinkField f) const;
  void SetField(std::size_t record, LinkField f, std::string value);
  MediaLink Record(std::size_t record) const;

  void Append(MediaLink link);
  void Prepend(MediaLink link);
  void RemoveRecord(std::size_t record);
  void Clear();
  void AssignLines(std::vector<std::string> lines);

  // True when `line` equals a whole line of the store.
  bool HasLine(std::string_view line) const;
  // True when CR LF + piece + CR LF stands in CR LF + Text(): HasLine for a single line, a
  // search of the text for a piece that itself holds line breaks.
  bool StandsAsLines(std::string_view piece) const;
  // All lines, each followed by CR LF (the store's "text").
  std::string Text() const;
  // The digest of Text(), read line by line.
  StoreDigest TextDigest() const;

 private:
  void Index(const std::string& line);
  void Unindex(const std::string& line);
  void Reindex();
  std::deque<std::string> lines_;  // extractors may insert at the front
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // The index's nodes and keys live in the store's own pool: a page of many links would
  // otherwise scatter a few small blocks per link over the heap, and the time to add and free
  // them grew faster than the page once the heap outgrew the processor's caches.
  std::unique_ptr<std::pmr::unsynchronized_pool_resource> pool_;
  std::pmr::unordered_map<std::pmr::string, std::size_t, Hash, std::equal_to<>> lineCounts_;
};

// Every whole record as one line, its eight fields in field order joined by TAB, each line
// ending in LF: how korvane-cli prints the list.
std::string TabSeparatedRecords(const LinkStore& store);

// The title made distinct from every line of the store: "Clip" -> "Clip (3)" when
// "Clip" and "Clip (2)" already stand as lines.
std::string UniqueTitle(std::string_view title, const LinkStore& pageLinks);

}  // namespace korvane
