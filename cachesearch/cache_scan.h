#pragma once
// Vantrel's scan: every file of a cache tree that passes the filter becomes a list row.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "cachesearch/cache_walk.h"
#include "cachesearch/signatures.h"

namespace cachesearch {

using Clock = std::chrono::system_clock;

struct CacheFilter {
  std::string folder;
  bool recurse = true;
  int sizeMode = 0;             // 1 at least, -1 at most, 0 any size
  std::int64_t sizeLimit = 0;   // bytes
  int ageMode = 0;              // 1 not earlier than, -1 not later than, 0 any time
  Clock::time_point reference;  // the moment the scan starts
  std::int64_t ageSeconds = 0;
  std::string kinds = "*";  // "mp3;flv;" or "*"
};

// One list row's data. Size is the body's size (see entry_body.h): what a copy produces.
struct CacheEntry {
  std::string name;  // file name without folder: the row's caption
  std::string path;
  Clock::time_point time;
  std::string type;  // at most kMaxTypeLength characters
  std::int64_t size = 0;
};

inline constexpr std::size_t kMaxTypeLength = 6;

// Kind lists of the kind box's entries 0..4; any other index gives the media list of entry 2.
std::string KindsForIndex(int index);

// Age and size tests of the filter: a file fails the age test only when it lies a whole second
// or more on the wrong side of reference - ageSeconds.
bool PassesFilter(std::int64_t size, Clock::time_point lastWrite, const CacheFilter& filter);

// Whether a file of this type is listed under kinds: always under "*", otherwise only when its
// type followed by ";" is in the list.
bool KindListed(const std::string& type, const std::string& kinds);

// Sniffs one file and builds its row; false when it is not listed or cannot be read.
bool MakeCacheEntry(const std::string& path, const ListingEntry& listing, const CacheFilter& filter,
                    const SignatureList& signatures, CacheEntry& out);

// The same for a file already open.
bool MakeCacheEntry(const SourceFile& file, const std::string& path, const ListingEntry& listing,
                    const CacheFilter& filter, const SignatureList& signatures, CacheEntry& out);

// Walks filter.folder and hands each listed file to add. Files that cannot be opened or whose
// type cannot be decided (a malformed signature line) are skipped. False when stopped.
bool ScanCache(const CacheFilter& filter, const SignatureList& signatures, const WalkControl& control,
               const std::function<void(CacheEntry)>& add);

}  // namespace cachesearch
