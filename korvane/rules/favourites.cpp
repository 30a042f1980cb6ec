/*
 * Builds a menu tree from a favourites folder and writes new shortcut files into it.
 * ReadFavourites walks the folder recursively and puts sub-folders first, then shortcuts whose
 * address starts with VkontakteDomain, then every other file, each group sorted on its own.
 * AddFavourite turns a title into a file name, checks the address and each part of a relative
 * sub-folder, creates missing folders, and writes the shortcut either as a new file opened
 * exclusively or, when replacing, through WriteFileAtomic. Writing and reading share the
 * InternetShortcut section and its URL key.
 */
#include "korvane/rules/favourites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <tuple>

#include "common/file_names.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/text.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane::rules {
namespace {

namespace fs = std::filesystem;

// Counted in UTF-8 characters, not bytes, by FirstCharacters.
constexpr std::size_t kShortcutCharacters = 1024;
constexpr std::size_t kStemBytes = 251;

// Counts lead bytes only, skipping continuation bytes (10xxxxxx), and cuts just before the lead
// byte of character count+1: count 2 on "aéb" keeps "aé", three bytes. Shorter text comes back
// whole.
std::string FirstCharacters(std::string text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == count) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// File name without its extension; a name that is all extension (".profile") stays whole.
std::string Stem(const std::string& name) {
  // Only the last dot counts: "a.b.url" gives "a.b".
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool IsShortcutName(const std::string& name) { return AsciiLowerCase(name).ends_with(".url"); }

// One file of a folder while it is sorted; folded is the lower-cased path used for the comparison
// that ignores case.
struct FileLine {
  bool dateKnown;
  std::int64_t seconds;
  std::string folded, path, name;
  std::string address;
};

// Newest first; an unreadable date is the oldest; then the path without regard to case.
bool Before(const FileLine& a, const FileLine& b) {
  // Known dates sort before unknown ones, negated seconds put newer first, and the exact path
  // breaks ties between paths that differ only in case.
  return std::tuple(!a.dateKnown, -a.seconds, a.folded, a.path) <
         std::tuple(!b.dateKnown, -b.seconds, b.folded, b.path);
}

FavouriteItem EmptyItem() {
  FavouriteItem empty;
  empty.kind = FavouriteItem::Kind::Empty;
  empty.image = -1;
  empty.name = std::string(kEmptyFolderCaption);
  return empty;
}

FavouriteItem FolderItem(const std::string& name, const std::string& path) {
  FavouriteItem item;
  item.kind = FavouriteItem::Kind::Folder;
  item.image = kFolderImage;
  item.name = name;
  item.path = path;
  return item;
}

// Appends to out, so a recursive call fills a folder item's children in place.
void ReadFolder(const std::string& folder, std::vector<FavouriteItem>& out) {
  std::vector<std::pair<std::string, FavouriteItem>> folders;  // folded name, item
  std::vector<FileLine> vkontakte, others;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // An error opening or advancing the listing ends it quietly; entries read so far are still
  // shown.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    const std::string path = entry.path().string();
    std::error_code e;
    const bool link = entry.is_symlink(e);
    // is_directory follows links, so a link to a folder lands here as well.
    if (entry.is_directory(e)) {
      FavouriteItem item = FolderItem(name, path);
      // A link may lead back up the tree or out of it: it is shown, never entered.
      if (!link) ReadFolder(path, item.children);
      // A folder always gets at least one child, the disabled Empty placeholder.
      if (item.children.empty()) item.children.push_back(EmptyItem());
      folders.emplace_back(LowerCase(name), std::move(item));
      continue;
    }
    // A file whose stat fails keeps dateKnown false and sorts after every dated file.
    FileLine line{false, 0, LowerCase(path), path, name, {}};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      line.dateKnown = true;
      line.seconds = st.st_mtim.tv_sec;
    }
    // Only .url names, in any case, are read for an address; other files keep it empty.
    if (IsShortcutName(name)) line.address = ReadShortcutAddress(path);
    (IsShortcutName(name) && IsVkontakteAddress(line.address) ? vkontakte : others)
        .push_back(std::move(line));
  }
  // Ties on the lower-cased name fall back to the name itself.
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first, a.second.name) < std::tie(b.first, b.second.name);
  });
  for (auto& [folded, item] : folders) out.push_back(std::move(item));
  for (auto* list : {&vkontakte, &others}) {
    std::sort(list->begin(), list->end(), Before);
    for (auto& line : *list) {
      FavouriteItem item;
      item.kind = FavouriteItem::Kind::Entry;
      // Non-shortcut files carry no address, so lines in vkontakte get kVkontakteImage and lines
      // in others get kOtherImage.
      item.image = IsVkontakteAddress(line.address) ? kVkontakteImage : kOtherImage;
      item.name = Stem(line.name);
      item.path = std::move(line.path);
      item.address = std::move(line.address);
      out.push_back(std::move(item));
    }
  }
}

// Each part of a relative sub-folder: a plain name, not a link.
std::optional<std::string> SafeSubFolder(const std::string& folder, std::string_view sub) {
  // E.g. folder "/f" and sub "a/b" give "/f/a/b/"; empty parts, as in "a//b/", are skipped.
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  if (sub.empty()) return path;
  if (sub.front() == '/') return std::nullopt;
  std::size_t pos = 0;
  while (pos <= sub.size()) {
    std::size_t slash = sub.find('/', pos);
    if (slash == std::string_view::npos) slash = sub.size();
    const std::string_view part = sub.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return std::nullopt;
    path.append(part);
    struct stat st {};
    // lstat does not follow links, so a link part, like a plain file, is not a directory here and
    // is refused; a missing part passes and is created later.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return std::nullopt;
    path += '/';
  }
  return path;
}

bool WriteNew(const std::string& path, const std::string& content) {
  // O_EXCL fails when the name exists and O_NOFOLLOW when it is a link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // A failed or zero-length write ends the loop, and the partial file is then removed.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == content.size() && ::close(fd) == 0;
  if (!ok) {
    // Closed here only when writing stopped short; otherwise close already ran in the test above.
    if (done != content.size()) ::close(fd);
    ::unlink(path.c_str());
  }
  return ok;
}

}  // namespace

bool IsVkontakteAddress(std::string_view address) {
  for (std::string_view prefix : {"http://", "http://www.", "www."})
    if (address.starts_with(prefix) && address.substr(prefix.size()).starts_with(VkontakteDomain))
      return true;
  return false;
}

std::string ReadShortcutAddress(const std::string& path) {
  struct stat st {};
  // A folder or device named like a shortcut has no address.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const IniFile ini(path);
  return FirstCharacters(ini.ReadString("InternetShortcut", "URL", ""), kShortcutCharacters);
}

std::vector<FavouriteItem> ReadFavourites(const std::string& folder) {
  std::vector<FavouriteItem> items;
  ReadFolder(folder, items);
  return items;
}

// CRLF line ends; AddFavourite refuses an address holding CR or LF before this is called.
std::string ShortcutFileText(std::string_view address) {
  return "[InternetShortcut]\r\nURL=" + std::string(address) + "\r\n";
}

std::string FavouriteFileName(std::string_view title) {
  std::string stem = CleanFileName(title);
  // Checked after cleaning, so a title made only of forbidden characters yields no name.
  if (stem.empty() || stem == "." || stem == "..") return {};
  const std::string name = FitFileName(stem, ".url");
  // FitFileName fits the whole name in 255 bytes, which leaves the stem its 251.
  static_assert(kMaxFileNameBytes - 4 == kStemBytes);
  return name;
}

AddOutcome AddFavourite(const std::string& folder, std::string_view subFolder, std::string_view title,
                        std::string_view address, bool replace) {
  AddOutcome outcome;
  // Checks run in this order, so a bad name is reported before a bad address or folder.
  const std::string name = FavouriteFileName(title);
  if (name.empty()) {
    outcome.result = AddResult::BadName;
    return outcome;
  }
  // A line break would end the URL line early and add lines of its own.
  if (address.find_first_of("\r\n") != std::string_view::npos) {
    outcome.result = AddResult::BadAddress;
    return outcome;
  }
  const auto target = SafeSubFolder(folder, subFolder);
  if (!target) {
    outcome.result = AddResult::BadFolder;
    return outcome;
  }
  // Set before any writing so that Exists and Failed outcomes carry the path too.
  outcome.path = *target + name;
  std::error_code ec;
  // The error is not checked; is_directory below decides, and an existing folder passes.
  fs::create_directories(*target, ec);
  if (!fs::is_directory(*target, ec)) {
    outcome.result = AddResult::Failed;
    return outcome;
  }
  const std::string content = ShortcutFileText(address);
  struct stat st {};
  // lstat again: a link at the name counts as existing, and a folder there cannot be replaced.
  if (::lstat(outcome.path.c_str(), &st) == 0) {
    if (!replace) {
      outcome.result = AddResult::Exists;
      return outcome;
    }
    outcome.result = S_ISDIR(st.st_mode) || !WriteFileAtomic(outcome.path, content) ? AddResult::Failed
                                                                                    : AddResult::Written;
    return outcome;
  }
  if (WriteNew(outcome.path, content)) {
    outcome.result = AddResult::Written;
  } else {
    // Another writer may have taken the name in between.
    outcome.result = ::lstat(outcome.path.c_str(), &st) == 0 ? AddResult::Exists : AddResult::Failed;
  }
  return outcome;
}

}  // namespace korvane::rules
