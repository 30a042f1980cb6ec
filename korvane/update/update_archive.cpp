#include "korvane/update/update_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace korvane::update {
namespace {

struct ZipClose {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Reads the member whole into a new temporary file beside its target and renames it into
// place. The temporary file is created exclusively, so a link planted under its name is never
// followed, and rename replaces a link at the target instead of writing through it.
bool UnpackMember(zip_t* zip, zip_uint64_t index, std::uint64_t size, const std::string& target,
                  mode_t mode) {
  std::unique_ptr<zip_file_t, ZipFileClose> member(zip_fopen_index(zip, index, 0));
  if (!member) return false;
  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(member.get(), buffer.data(), buffer.size());
    if (n < 0) {  // includes a CRC mismatch at the end
      ok = false;
      break;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > size || total > static_cast<std::uint64_t>(MaxUpdateBytes) ||
        !WriteAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ok = ok && total == size && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string_view MemberTarget(std::string_view memberName) {
  if (memberName == UpdaterMember) return UpdaterFileName;
  if (memberName == CompanionMember) return CompanionMember;
  return {};
}

bool MemberAccepted(std::string_view memberName, std::uint64_t size, std::optional<mode_t> unixMode) {
  if (MemberTarget(memberName).empty()) return false;
  if (size > static_cast<std::uint64_t>(MaxUpdateBytes)) return false;
  // Archives made elsewhere record no type (0); Unix ones say whether it is a file.
  if (unixMode && (*unixMode & S_IFMT) != 0 && !S_ISREG(*unixMode)) return false;
  return true;
}

int UnpackUpdate(const std::string& archivePath, const std::string& folder) {
  int error = 0;
  std::unique_ptr<zip_t, ZipClose> zip(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) return 0;
  int unpacked = 0;
  for (std::string_view name : {UpdaterMember, CompanionMember}) {
    const zip_int64_t index = zip_name_locate(zip.get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) continue;
    const auto i = static_cast<zip_uint64_t>(index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_NAME))
      continue;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    std::optional<mode_t> mode;
    if (zip_file_get_external_attributes(zip.get(), i, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX)
      mode = static_cast<mode_t>(attributes >> 16);
    if (!MemberAccepted(st.name, st.size, mode)) continue;
    const std::string_view target = MemberTarget(st.name);
    if (UnpackMember(zip.get(), i, st.size, folder + std::string(target),
                     name == UpdaterMember ? 0755 : 0644))
      ++unpacked;
  }
  return unpacked;
}

}  // namespace korvane::update
