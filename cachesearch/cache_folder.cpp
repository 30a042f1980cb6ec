/*
 * Maps a browser kind, 0 to 3, to its display names and its disk cache folder. BrowserNamesOf
 * picks a row of a fixed table. WindowsCacheFolder builds a Windows path from LocalAppData and the
 * system's major version, and CacheFolder builds one for the running system from an Environment.
 * Any other kind gives nullptr or an empty string.
 */
#include "cachesearch/cache_folder.h"

namespace cachesearch {

const BrowserNames* BrowserNamesOf(int kind) {
  static const BrowserNames kNames[kBrowserKinds] = {
      {"IE/Korvane", "mmiex", "Internet Explorer (IE)"},
      {"Opera", "mmopr", "Opera"},
      {"Mozilla", "mmmfx", "Mozila Firefox"},
      {"Chrome", "mmchm", "Google Chrome"},
  };
  // The table is static, so the returned pointer stays valid for the life of the program.
  return kind >= 0 && kind < kBrowserKinds ? &kNames[kind] : nullptr;
}

std::string WindowsCacheFolder(int kind, CacheProgram program, int windowsMajorVersion,
                               const std::string& localAppData) {
  // Only major version 6 takes the first branch; 5 and 10 both take the other one.
  const bool six = windowsMajorVersion == 6;
  // The folder beside LocalAppData: cut after the last backslash or colon, which stays.
  auto parent = [&] {
    // For "D:" the cut falls at index 1, so the result is "D:" and the path becomes "D:Temporary
    // Internet Files"; with neither separator present the prefix is empty.
    std::size_t cut = localAppData.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : localAppData.substr(0, cut + 1);
  };
  // The Content.IE5 suffix is added only to kind 0.
  const std::string content = program == CacheProgram::Vantrel ? "\\Content.IE5" : "";
  switch (kind) {
    case 0:
      return six ? localAppData + "\\Microsoft\\Windows\\Temporary Internet Files" + content
                 : parent() + "Temporary Internet Files" + content;
    case 1:
      return localAppData + "\\Opera\\Opera\\cache";
    case 2:
      return localAppData + "\\Mozilla\\Firefox\\Profiles";
    case 3:
      return six ? localAppData + "\\Google\\Chrome\\User Data\\Default\\Cache" : localAppData + "\\Google";
    default:
      return {};
  }
}

// Kinds 1 to 3 append a name with no separator, which relies on CacheHome ending in a slash; the
// tests show "/home/ann/.cache/" for home /home/ann, and the XDG cache home when one is set.
std::string CacheFolder(int kind, const korvane::Environment& env) {
  switch (kind) {
    case 0:
      return korvane::EngineCacheFolder(env);
    case 1:
      return korvane::CacheHome(env) + "opera";
    case 2:
      // Every profile's cache2 lies under this folder.
      return korvane::CacheHome(env) + "mozilla/firefox";
    case 3:
      return korvane::CacheHome(env) + "google-chrome";
    default:
      return {};
  }
}

// Reads the environment from the process on each call.
std::string CacheFolder(int kind) { return CacheFolder(kind, korvane::Environment::FromProcess()); }

}  // namespace cachesearch
