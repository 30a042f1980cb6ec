#pragma once
// Which requests and answers name a stream, and a window's book of the streams it has seen: each
// is listed once, its variants' playlists are not streams of their own, and its segments are
// never listed on their own.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/streams/manifest.h"
#include "korvane/streams/variant_listing.h"

namespace korvane::streams {

// "m3u8" or "mpd" when the address's path (before any query or fragment) ends in ".m3u8" or
// ".mpd", any case; empty otherwise.
std::string StreamKindOfAddress(std::string_view address);

// The same resource however a report spells it: scheme and host lower case, the fragment gone,
// the default port dropped.
std::string StreamAddressKey(std::string_view address);

// What a parsed stream changes in the list: entries to add (in listing order, best first) and
// the addresses of entries already listed that must go.
struct StreamListing {
  std::vector<VariantEntry> add;
  std::vector<std::string> remove;
};

// One window's streams, for the page it shows. UI thread only.
class WindowStreams {
 public:
  // True the first time a stream address is seen for pageAddress; false for a repeat, for a
  // playlist of a stream already parsed, and for its segments. A new page forgets the old one's.
  bool Offer(const std::string& address, const std::string& pageAddress);
  // The stream at `address` was parsed into `variants` (ordered). `listed`: the addresses of the
  // list's entries now. A stream that turns out to be a playlist of one already parsed adds
  // nothing; a master parsed after its own variants' playlists takes their entries' places;
  // entries of the manifest itself or of its segments go.
  StreamListing Parsed(const std::string& address, const std::vector<Variant>& variants,
                       const std::vector<std::string>& listed);
  // A segment of a parsed stream (never listed on its own).
  bool IsSegment(std::string_view address) const;
  // The variant an entry's address names, or null.
  const Variant* VariantOf(std::string_view address) const;

 private:
  void Forget();
  std::string page_;
  std::set<std::string> offered_;    // keys
  std::set<std::string> playlists_;  // keys of parsed streams and their variants' playlists
  std::set<std::string> segments_;   // keys
  std::map<std::string, Variant, std::less<>> variants_;  // by entry address
};

}  // namespace korvane::streams
