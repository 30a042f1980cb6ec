#pragma once
// Where each browser keeps its disk cache. BrowserKind: 0 Korvane's own engine (Internet
// Explorer on Windows), 1 Opera, 2 Mozilla Firefox, 3 Google Chrome.
#include <string>

#include "common/paths.h"

namespace cachesearch {

// The programs differ only in how deep they start in the Internet Explorer cache.
enum class CacheProgram { Korvane, Vantrel };

inline constexpr int kBrowserKinds = 4;

// Captions and display names of one browser in both programs.
struct BrowserNames {
  const char* korvaneCaption;  // Korvane's menu item
  const char* vantrelKey;      // Vantrel's cvstt.ini [Form] key for the display name
  const char* vantrelDefault;  // ... and its default
};
// Row for kind 0..3; nullptr outside.
const BrowserNames* BrowserNamesOf(int kind);

// The cache folder on Windows, from LocalAppData (no trailing backslash) and the major version
// of the system. Empty for an unknown kind.
std::string WindowsCacheFolder(int kind, CacheProgram program, int windowsMajorVersion,
                               const std::string& localAppData);

// The cache folder on this system (both programs alike). Empty for an unknown kind.
std::string CacheFolder(int kind, const korvane::Environment& env);
std::string CacheFolder(int kind);

}  // namespace cachesearch
