#include "cachesearch/cache_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "cachesearch/entry_body.h"

namespace cachesearch {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names as the platform's own file system lists them: ignoring case, then by bytes. readdir's
// order changes from one file system to the next, and which file of a size the search meets
// first must not.
bool ListingOrder(const std::string& a, const std::string& b) {
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [](char x, char y) { return Upper(x) < Upper(y); });
  if (less) return true;
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                    [](char x, char y) { return Upper(x) < Upper(y); });
  return !greater && a < b;
}

// onLink, when set, takes every symbolic link instead of the rule below.
bool Walk(const std::string& folder, const WalkControl& control, const FileVisitor& visit,
          const FileVisitor* onLink) {
  if (control.checkOnEnter && !control.Continue()) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return true;
  std::vector<std::string> names;
  while (dirent* d = ::readdir(dir.get())) {
    std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), ListingOrder);
  bool first = true;
  for (const std::string& name : names) {
    if (!first && !control.Continue()) return false;
    first = false;
    const std::string path = JoinPath(folder, name);
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode) && onLink) {
      (*onLink)(path, ListingEntry{name, 0, {}});
      continue;
    }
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
              std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
      visit(path, entry);
    } else if (S_ISDIR(st.st_mode)) {
      if (!Walk(path, control, visit, onLink)) return false;
    }
  }
  return true;
}

std::chrono::system_clock::time_point LastWrite(const struct stat& st) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

struct Named {
  std::string name;
  unsigned char type;  // readdir's d_type: most file systems tell it, sparing a stat
};

bool WalkOpening(int folderFd, const std::string& folder, const WalkControl& control,
                 const OpenFileVisitor& visit) {
  if (control.checkOnEnter && !control.Continue()) {
    ::close(folderFd);
    return false;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(folderFd), ::closedir);
  if (!dir) {
    ::close(folderFd);
    return true;
  }
  std::vector<Named> names;
  while (dirent* d = ::readdir(dir.get())) {
    std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back({std::move(name), d->d_type});
  }
  std::sort(names.begin(), names.end(),
            [](const Named& a, const Named& b) { return ListingOrder(a.name, b.name); });
  const int fd = ::dirfd(dir.get());
  bool first = true;
  for (const Named& entry : names) {
    if (!first && !control.Continue()) return false;
    first = false;
    unsigned char type = entry.type;
    struct stat st {};
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = static_cast<unsigned char>(IFTODT(st.st_mode));
    }
    if (type == DT_LNK) {
      // A link to a file counts as that file; a link to a folder is left alone.
      if (::fstatat(fd, entry.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      type = DT_REG;
    }
    if (type == DT_DIR) {
      const int sub = ::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 ? control.checkOnEnter && !control.Continue()
                  : !WalkOpening(sub, JoinPath(folder, entry.name), control, visit))
        return false;
    } else if (type == DT_REG) {
      const std::string path = JoinPath(folder, entry.name);
      try {
        SourceFile file(fd, entry.name, path);
        visit(path, ListingEntry{entry.name, file.SizeAtOpen(), LastWrite(file.Stat())}, file);
      } catch (const std::system_error&) {
        // Gone, unreadable or no longer a regular file since the listing: not a row.
      }
    }
  }
  return true;
}

}  // namespace

bool WalkOpeningFiles(const std::string& folder, const WalkControl& control, const OpenFileVisitor& visit) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return !(control.checkOnEnter && !control.Continue());
  return WalkOpening(fd, folder, control, visit);
}

bool WalkFolder(const std::string& folder, const WalkControl& control, const FileVisitor& visit) {
  return Walk(folder, control, visit, nullptr);
}

std::int64_t ClearCacheFolder(const std::string& folder, const WalkControl& control,
                              std::vector<std::string>* kept) {
  if (folder.empty() || folder.front() != '/') return -1;
  std::int64_t deleted = 0;
  // unlink never follows a link: the link goes, its target stays.
  const FileVisitor remove = [&](const std::string& path, const ListingEntry&) {
    if (::unlink(path.c_str()) == 0)
      ++deleted;
    else if (kept)
      kept->push_back(path);
  };
  Walk(folder, control, remove, &remove);
  return deleted;
}

bool DeleteListedFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace cachesearch
