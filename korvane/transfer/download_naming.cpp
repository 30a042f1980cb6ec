#include "korvane/transfer/download_naming.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/file_names.h"
#include "common/files.h"
#include "common/text.h"
#include "korvane/links/pane_title.h"
#include "korvane/transfer/header_fields.h"

namespace korvane {
namespace {

// The first `limit` characters of UTF-8 text (never cutting a character in two).
std::string FirstCharacters(std::string_view text, std::size_t limit, bool& cut) {
  std::size_t chars = 0, i = 0;
  while (i < text.size()) {
    if (chars == limit) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    i += len;
    ++chars;
  }
  cut = i < text.size();
  return std::string(text.substr(0, std::min(i, text.size())));
}

// Longer runs are not extensions anyone reads back, and would eat the title's room.
constexpr std::size_t MaxExtensionBytes = 16;

bool IsExtensionText(std::string_view s) {
  if (s.empty() || s.size() > MaxExtensionBytes) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The extension (without its point) of the last part of the address's path; "" when that part
// has none made of letters and digits.
std::string_view PathExtension(std::string_view address) {
  auto scheme = address.find("://");
  if (scheme != std::string_view::npos) {
    address.remove_prefix(scheme + 3);
    auto slash = address.find('/');
    address = slash == std::string_view::npos ? std::string_view() : address.substr(slash);
  }
  address = address.substr(0, address.find_first_of("?#"));
  auto slash = address.rfind('/');
  if (slash != std::string_view::npos) address.remove_prefix(slash + 1);
  auto dot = address.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string_view ext = address.substr(dot + 1);
  return IsExtensionText(ext) ? ext : std::string_view();
}

std::string JoinFolder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(name);
}

// The name with " (n)" before its extension, still fitting with ".part".
std::string NumberedName(std::string_view name, int n) {
  const auto dot = name.rfind('.');
  // A leading point starts a hidden name, not an extension.
  const std::size_t stemEnd = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
  return FitFileName(name.substr(0, stemEnd),
                     " (" + std::to_string(n) + ")" + std::string(name.substr(stemEnd)),
                     kMaxFileNameBytes - PartialFileSuffix.size());
}

// 0 when nothing is at path, else the errno to give up with (EEXIST when something is there).
int PathState(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return EEXIST;
  return errno == ENOENT ? 0 : errno;
}

}  // namespace

std::string DownloadTitle(const ShownRow& row) {
  std::string info(Trimmed(row.Info));
  std::string suffix;
  if (AsciiLowerCase(AddressExtension(row.Address)) == ".mp3" && !info.empty()) suffix = " - " + info;

  std::string title = PaneRowTitle(row) + suffix;
  bool cut = false;
  std::string first = FirstCharacters(title, HandOffTitleLimit, cut);
  if (cut) title = std::string(Trimmed(first));
  if (title.empty()) title = "Untitled";
  return title;
}

const std::string& DownloadAddress(const ShownRow& row) {
  // A record the probe redirected carries the address to fetch in AltAddress.
  return (row.AltAddress.empty() || row.AltAddress == "-") ? row.Address : row.AltAddress;
}

std::string DownloadFileName(std::string_view title, std::string_view kind, std::string_view address) {
  std::string stem = CleanFileName(title);
  if (Trimmed(stem).empty() || stem == "." || stem == "..") stem = "Untitled";
  std::string ext;
  if (IsExtensionText(kind))
    ext = "." + std::string(kind);
  else if (auto fromPath = PathExtension(address); !fromPath.empty())
    ext = "." + std::string(fromPath);
  return FitFileName(stem, ext, kMaxFileNameBytes - PartialFileSuffix.size());
}

std::string DownloadFolder(std::string_view chosen, const std::string& home, const std::string& xdgConfigHome) {
  if (!chosen.empty()) return std::string(chosen);
  const std::string config = xdgConfigHome.empty() ? JoinFolder(home, ".config") : xdgConfigHome;
  if (auto lines = ReadLines(JoinFolder(config, "user-dirs.dirs"))) {
    for (const std::string& line : *lines) {
      std::string_view l = TrimmedWhitespace(line);
      if (!l.starts_with("XDG_DOWNLOAD_DIR=")) continue;
      l.remove_prefix(17);
      if (l.size() >= 2 && l.front() == '"' && l.back() == '"') l = l.substr(1, l.size() - 2);
      std::string dir;
      if (l.starts_with("$HOME"))
        dir = home + std::string(l.substr(5));
      else
        dir = std::string(l);
      // A relative value is not a folder this file format allows.
      if (dir.starts_with('/')) return dir;
    }
  }
  return JoinFolder(home, "Downloads");
}

Result<std::string> ReserveDownloadTarget(const std::string& folder, const std::string& fileName,
                                          const std::set<std::string>& heldByRunning) {
  auto fail = [](std::string reason) { return Failure(std::move(reason)); };
  if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
      fileName.find('\0') != std::string::npos ||
      fileName.size() + PartialFileSuffix.size() > kMaxFileNameBytes)
    return fail("bad file name");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(FileErrorReason(ec.value()));
  // Past this many numbers something else is wrong with the folder.
  for (int n = 1; n <= 10000; ++n) {
    const std::string path = JoinFolder(folder, n == 1 ? fileName : NumberedName(fileName, n));
    const std::string part = path + std::string(PartialFileSuffix);
    if (heldByRunning.count(path)) continue;
    if (const int state = PathState(path); state == EEXIST)
      continue;
    else if (state != 0)
      return fail(FileErrorReason(state));
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) return fail(FileErrorReason(errno));
  }
  return fail("no free name");
}

Result<void> CompleteDownloadTarget(const std::string& path) {
  if (MoveWithoutReplacing(path + std::string(PartialFileSuffix), path)) return {};
  return Failure(errno == EEXIST ? "name taken" : FileErrorReason(errno));
}

std::string FileErrorReason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "disk full";
    case EACCES:
    case EPERM:
    case EROFS:
      return "no permission";
    case ENAMETOOLONG:
      return "name too long";
    default:
      return std::strerror(error);
  }
}

}  // namespace korvane
