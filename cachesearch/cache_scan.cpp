/*
 * Finds files in a browser cache folder whose body passes an age and size filter and whose leading
 * bytes match a listed type. ScanCache walks the folder and opens each file. For each one,
 * MakeCacheEntry locates the body, applies PassesFilter, matches the body's first bytes against
 * the signatures, checks KindListed, and fills a CacheEntry that is passed on to the callback. An
 * exception inside one file drops only that file.
 */
#include "cachesearch/cache_scan.h"

#include <cmath>

#include "cachesearch/entry_body.h"

namespace cachesearch {

// The lists end each type with ';' so KindListed can search for "type;"; index 2, and any index
// not named, falls to the combined video and mp3 list.
std::string KindsForIndex(int index) {
  switch (index) {
    case 0:
      return "mp3;";
    case 1:
      return "mp4;flv;mpg;avi;wma;wmv;mov;";
    case 3:
      return "jpg;png;gif;bmp;ico;cur;swf;";
    case 4:
      return "*";
    default:
      return "mp4;flv;mpg;avi;wma;wmv;mov;mp3;";
  }
}

// The sign of ageMode picks the side of the cutoff: positive keeps files written at or after it,
// negative keeps older ones, and 0 keeps all. With ageMode 1 and a file 10 s before the cutoff, s
// is -1, d is 10 and the product is -10, so the file is rejected; 0.4 s before, d truncates to 0
// and the file is kept.
bool PassesFilter(std::int64_t size, Clock::time_point lastWrite, const CacheFilter& filter) {
  // In floating seconds: reference - ageSeconds may lie far outside the clock's range
  // (the "any time" filter uses 2147483647000000 seconds).
  using Seconds = std::chrono::duration<double>;
  const double t = std::chrono::duration_cast<Seconds>(lastWrite.time_since_epoch()).count();
  const double cutoff = std::chrono::duration_cast<Seconds>(filter.reference.time_since_epoch()).count() -
                        static_cast<double>(filter.ageSeconds);
  const int s = t >= cutoff ? 1 : -1;
  const double d = std::trunc(std::fabs(t - cutoff));
  if (filter.ageMode * s * d < 0) return false;
  // Compared, not subtracted: no overflow for any limit.
  if (filter.sizeMode > 0) return size >= filter.sizeLimit;
  if (filter.sizeMode < 0) return size <= filter.sizeLimit;
  return true;
}

bool KindListed(const std::string& type, const std::string& kinds) {
  // "*" accepts every type, even an empty one.
  if (kinds == "*") return true;
  return !type.empty() && kinds.find(type + ";") != std::string::npos;
}

bool MakeCacheEntry(const std::string& path, const ListingEntry& listing, const CacheFilter& filter,
                    const SignatureList& signatures, CacheEntry& out) {
  try {
    // The file is opened here, so a failure to open is caught below and returns false.
    SourceFile file(path);
    return MakeCacheEntry(file, path, listing, filter, signatures, out);
  } catch (const std::exception&) {
    return false;
  }
}

bool MakeCacheEntry(const SourceFile& file, const std::string& path, const ListingEntry& listing,
                    const CacheFilter& filter, const SignatureList& signatures, CacheEntry& out) {
  try {
    const EntryBody body = LocateBody(file);
    // Filtering runs before the signature read, so rejected files are never read past their body
    // location.
    if (!PassesFilter(body.size, listing.lastWrite, filter)) return false;
    std::string type = MatchSignature(HexText(ReadBodyHead(file, body, kSignatureBytes)), signatures,
                                      SignatureFlavour::Vantrel);
    if (!KindListed(type, filter.kinds)) return false;
    // The type is cut to kMaxTypeLength only after the kind check has seen it whole.
    if (type.size() > kMaxTypeLength) type.resize(kMaxTypeLength);
    out.name = listing.name;
    out.path = path;
    out.time = listing.lastWrite;
    out.type = std::move(type);
    out.size = body.size;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ScanCache(const CacheFilter& filter, const SignatureList& signatures, const WalkControl& control,
               const std::function<void(CacheEntry)>& add) {
  // Works on a copy, so the caller's control is left as it was while checkOnEnter is forced on.
  WalkControl scan = control;
  scan.checkOnEnter = true;
  return WalkOpeningFiles(filter.folder, scan,
                          [&](const std::string& path, const ListingEntry& e, const SourceFile& file) {
                            CacheEntry entry;
                            // Only files that pass every test reach add; the walk's own result is
                            // what ScanCache returns.
                            if (MakeCacheEntry(file, path, e, filter, signatures, entry))
                              add(std::move(entry));
                          });
}

}  // namespace cachesearch
