#include "cachesearch/cache_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace cachesearch {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool WalkFolder(const std::string& folder, const WalkControl& control, const FileVisitor& visit) {
  if (control.checkOnEnter && !control.Continue()) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return true;
  bool first = true;
  while (dirent* d = ::readdir(dir.get())) {
    if (!first && !control.Continue()) return false;
    first = false;
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link to a file counts as that file; a link to a folder is left alone.
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (S_ISREG(st.st_mode)) {
      ListingEntry entry;
      entry.name = name;
      entry.fileSize = st.st_size;
      entry.lastWrite = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(st.st_mtim.tv_sec) +
              std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
      visit(path, entry);
    } else if (S_ISDIR(st.st_mode)) {
      if (!WalkFolder(path, control, visit)) return false;
    }
  }
  return true;
}

std::int64_t ClearCacheFolder(const std::string& folder, const WalkControl& control) {
  std::int64_t deleted = 0;
  WalkFolder(folder, control, [&](const std::string& path, const ListingEntry&) {
    if (::unlink(path.c_str()) == 0) ++deleted;
  });
  return deleted;
}

}  // namespace cachesearch
