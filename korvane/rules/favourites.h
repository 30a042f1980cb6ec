#pragma once
// The favourites: a folder of ".url" shortcuts (and any other files) shown as a menu tree, and
// the shortcut files the add command writes into it.
#include <string>
#include <string_view>
#include <vector>

namespace korvane::rules {

// Menu images of the main window's small image list.
inline constexpr int kVkontakteImage = 0;
inline constexpr int kFolderImage = 3;
inline constexpr int kOtherImage = 4;

struct FavouriteItem {
  enum class Kind { Folder, Entry, Empty };
  Kind kind = Kind::Entry;
  int image = kOtherImage;              // none for Empty
  std::string name;                     // folder name, or file name without its extension; not fitted
  std::string path;                     // full path of the file or folder
  std::string address;                  // a shortcut's address; empty for folders and other files
  std::vector<FavouriteItem> children;  // a folder's entries; one Empty when it has none
};

// The caption of the disabled entry of a folder without entries.
inline constexpr std::string_view kEmptyFolderCaption = "Пусто";

// The favourites folder inside the user's data folder (DataFolder()), with a trailing "/".
inline std::string FavouritesFolder(const std::string& dataFolder) { return dataFolder + "Favorites/"; }

// True for "http://" + the VKontakte host, "http://www." + it, or "www." + it at the start.
bool IsVkontakteAddress(std::string_view address);

// The "URL" value of the "InternetShortcut" section of a shortcut file, cut to its first 1024
// characters; empty when missing or unreadable.
std::string ReadShortcutAddress(const std::string& path);

// The entries of one folder, recursively: sub-folders by name, then the VKontakte shortcuts,
// then every other file, both newest first by last-write second and then by path (names and
// paths compared without regard to case). A symbolic link to a folder is never entered: it
// shows as an empty sub-folder. A missing or unreadable folder gives no entries.
std::vector<FavouriteItem> ReadFavourites(const std::string& folder);

// What the add command writes.
std::string ShortcutFileText(std::string_view address);

// The file name a typed title becomes: characters a file name may not hold removed (control
// characters too), cut to 251 bytes at a character boundary, ".url" appended. Empty when nothing
// usable is left ("", "." or "..").
std::string FavouriteFileName(std::string_view title);

enum class AddResult { Written, Exists, BadName, BadFolder, BadAddress, Failed };

struct AddOutcome {
  AddResult result = AddResult::Failed;
  std::string path;  // the shortcut file's full path (also when it exists)
};

// Writes NAME.url into folder (created when missing) or into its relative sub-folder subFolder
// (made when missing; absolute paths, "." or ".." parts and parts that are symbolic links are
// refused). An existing file is replaced only when replace is set.
AddOutcome AddFavourite(const std::string& folder, std::string_view subFolder, std::string_view title,
                        std::string_view address, bool replace);

}  // namespace korvane::rules
