/*
 * Computes Korvane's folders from an Environment snapshot: XDG base variables with home fallbacks,
 * the executable's folder, a private runtime folder for sockets, the engine cache folder and the
 * state folder. Each rule has an overload taking an explicit Environment and one that reads the
 * running process. EnsureFolder and IsPrivateFolder are the file-system checks the rules build on.
 * Every folder returned ends in "/" or is empty.
 */
#include "common/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace korvane {
namespace {

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// An unset or empty home gives "/", so a fallback becomes, for example, "/.config/".
std::string Home(const Environment& env) {
  if (env.home && !env.home->empty()) return WithSlash(*env.home);
  return "/";
}

// The base directory rule: a set, absolute value wins; relative values are ignored.
std::string XdgBase(const std::optional<std::string>& value, const Environment& env,
                    const char* fallbackUnderHome) {
  // Example: XDG_DATA_HOME "relative" with home "/home/u" gives "/home/u/.local/share/".
  if (value && !value->empty() && (*value)[0] == '/') return WithSlash(*value);
  return Home(env) + fallbackUnderHome;
}

constexpr const char* kAppPath = "Halvenor/Korvane/";

}  // namespace

Environment Environment::FromProcess() {
  Environment e;
  e.xdgConfigHome = Env("XDG_CONFIG_HOME");
  e.xdgDataHome = Env("XDG_DATA_HOME");
  e.xdgCacheHome = Env("XDG_CACHE_HOME");
  e.home = Env("HOME");
  e.xdgRuntimeDir = Env("XDG_RUNTIME_DIR");
  if (!e.home || e.home->empty()) {
    // With HOME unset or empty, the password entry of the real user id supplies the home. If that
    // lookup fails too, home stays unset and Home() gives "/".
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) e.home = std::string(pw->pw_dir);
  }
  return e;
}

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  // readlink writes no terminator, so only the first n bytes are taken; a result of 0 or -1 gives
  // an empty folder.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string exe(buf.data(), static_cast<std::size_t>(n));
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  // Keeps the slash: "/opt/k/korvane" gives "/opt/k/".
  return exe.substr(0, slash + 1);
}

std::string ConfigFolder(const Environment& env) {
  return XdgBase(env.xdgConfigHome, env, ".config/") + kAppPath;
}
std::string ConfigFolder() { return ConfigFolder(Environment::FromProcess()); }

std::string DataFolder(const Environment& env) {
  return XdgBase(env.xdgDataHome, env, ".local/share/") + kAppPath;
}
std::string DataFolder() { return DataFolder(Environment::FromProcess()); }

std::string CacheHome(const Environment& env) { return XdgBase(env.xdgCacheHome, env, ".cache/"); }
std::string CacheHome() { return CacheHome(Environment::FromProcess()); }

bool IsPrivateFolder(const std::string& folder, uid_t uid) {
  // Without its trailing "/": lstat would follow a link named by "link/".
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (path.empty() || lstat(path.c_str(), &st) != 0) return false;
  // Mode 0700 passes; any group or other bit, as in 0750 or 0755, fails.
  return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::string RuntimeFolder(const Environment& env) {
  const uid_t me = geteuid();
  if (env.xdgRuntimeDir && !env.xdgRuntimeDir->empty() && (*env.xdgRuntimeDir)[0] == '/') {
    std::string runtime = WithSlash(*env.xdgRuntimeDir);
    if (IsPrivateFolder(runtime, me)) return runtime;
  }
  const std::string parent = CacheHome(env) + kAppPath;
  const std::string own = parent + "run/";
  if (!EnsureFolder(parent)) return {};
  // An existing folder is not repaired: one that others could enter may already hold their files.
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Checked even after a successful mkdir, since an existing run/ may be a link or open to others;
  // the umask can narrow 0700 but never widen it.
  return IsPrivateFolder(own, me) ? own : std::string();
}
std::string RuntimeFolder() { return RuntimeFolder(Environment::FromProcess()); }

std::string EngineCacheFolder(const Environment& env) {
  return CacheHome(env) + kAppPath + "QtWebEngine/" + EngineProfileName + "/";
}
std::string EngineCacheFolder() { return EngineCacheFolder(Environment::FromProcess()); }

std::string StateFolder(const std::string& programFolder, const Environment& env) {
  // The folder must allow creating files in it (W_OK and X_OK), checked for the real user id.
  if (!programFolder.empty() && access(programFolder.c_str(), W_OK | X_OK) == 0)
    return WithSlash(programFolder);
  std::string data = DataFolder(env);
  // The data folder is returned whether or not EnsureFolder managed to create it.
  EnsureFolder(data);
  return data;
}
std::string StateFolder(const std::string& programFolder) {
  return StateFolder(programFolder, Environment::FromProcess());
}

bool EnsureFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::string path;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Creates each prefix in turn: "/a/b/" tries "/a", then "/a/b", then "/a/b/". Searching from
    // pos + 1 skips a leading slash, so "" is never tried.
    pos = folder.find('/', pos + 1);
    path = folder.substr(0, pos);
    if (path.empty()) continue;
    // EEXIST also passes a prefix that is a file; the final stat catches that by requiring a
    // directory. The umask narrows 0777.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace korvane
