#pragma once
// Where Korvane's files live. Every folder name ends in "/".
#include <sys/types.h>

#include <optional>
#include <string>

namespace korvane {

// The environment values the folder rules read. FromProcess() takes them from the running
// process; tests build their own.
struct Environment {
  std::optional<std::string> xdgConfigHome, xdgDataHome, xdgCacheHome, home;
  std::optional<std::string> xdgRuntimeDir;
  static Environment FromProcess();
};

// Folder of the running executable (from /proc/self/exe), empty when it cannot be read.
std::string ProgramFolder();

// $XDG_CONFIG_HOME (or ~/.config) + "Halvenor/Korvane/": the user store's folder.
std::string ConfigFolder(const Environment& env);
std::string ConfigFolder();
// $XDG_DATA_HOME (or ~/.local/share) + "Halvenor/Korvane/".
std::string DataFolder(const Environment& env);
std::string DataFolder();
// $XDG_CACHE_HOME or ~/.cache, with a trailing "/".
std::string CacheHome(const Environment& env);
std::string CacheHome();

// A folder for this user's sockets that no other user can enter: $XDG_RUNTIME_DIR when it is
// such a folder, else CacheHome + "Halvenor/Korvane/run/" (created 0700). Empty when neither
// passes IsPrivateFolder for the effective user: a socket there could be taken by someone else.
std::string RuntimeFolder(const Environment& env);
std::string RuntimeFolder();
// True when folder is a directory itself (not a link to one), owned by uid, closed to group and
// others.
bool IsPrivateFolder(const std::string& folder, uid_t uid);

// Name of the persistent WebEngine profile Korvane browses with.
inline constexpr const char* EngineProfileName = "Korvane";

// The disk cache folder of that profile. The window must call
// QWebEngineProfile::setCachePath with exactly this text (less nothing, plus nothing), so that
// the cache search finds what the browser stored; the profile's persistent storage goes under
// DataFolder().
std::string EngineCacheFolder(const Environment& env);
std::string EngineCacheFolder();

// The folder for the files the program writes (FINI.ini, data.dat, d.dat, cashN.ini, stt.ini,
// update files): the program folder when this user can write there, else DataFolder() (created
// when missing). The one place that decides it.
std::string StateFolder(const std::string& programFolder, const Environment& env);
std::string StateFolder(const std::string& programFolder);

// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::string& folder);

}  // namespace korvane
