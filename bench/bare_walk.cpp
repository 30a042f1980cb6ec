// The floor for a cache list: walks a tree as the list does (one openat relative to the folder,
// no stat of its own) and reads each file's first 16 bytes, with no typing and no output but a
// count. cache_bench.sh measures `cache list` against it.
// Usage: bare_walk FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

long Walk(int folder) {
  DIR* dir = ::fdopendir(folder);
  if (!dir) {
    ::close(folder);
    return 0;
  }
  long files = 0;
  while (dirent* d = ::readdir(dir)) {
    if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0))) continue;
    if (d->d_type == DT_DIR) {
      int sub = ::openat(::dirfd(dir), d->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) files += Walk(sub);
      continue;
    }
    int fd = ::openat(::dirfd(dir), d->d_name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    char head[16];
    if (::pread(fd, head, sizeof head, 0) >= 0) ++files;
    ::close(fd);
  }
  ::closedir(dir);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_walk FOLDER\n");
    return 2;
  }
  int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%ld\n", Walk(root));
  return 0;
}
