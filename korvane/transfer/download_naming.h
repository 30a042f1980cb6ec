#pragma once
// Where a list row is saved when Korvane downloads it itself: the file's name, the folder, and
// a name in that folder no other file or running download holds.
#include <set>
#include <string>
#include <string_view>

#include "korvane/links/link_list.h"

#include "common/result.h"

namespace korvane {

inline constexpr std::string_view PartialFileSuffix = ".part";
inline constexpr std::size_t HandOffTitleLimit = 200;  // characters

// The row's title as the hand-off gives it: the pane text, " - " + info for an mp3 address with
// info, cut to its first 200 characters (and trimmed) when longer, "Untitled" when empty.
std::string DownloadTitle(const ShownRow& row);

// The address a download of the row fetches: AltAddress when it is set and not "-", else Address.
const std::string& DownloadAddress(const ShownRow& row);

// CleanFileName(title) + "." + kind when the kind is letters and digits, else the extension of the
// address's path, else none; cut at a character boundary so that the name with ".part" fits
// kMaxFileNameBytes. Never empty, never holds "/", never "." or "..".
std::string DownloadFileName(std::string_view title, std::string_view kind, std::string_view address);

// The folder the user chose in the settings when there is one, else XDG_DOWNLOAD_DIR of the
// user's user-dirs.dirs ($HOME expanded), else home + "/Downloads". xdgConfigHome empty means
// home + "/.config".
std::string DownloadFolder(std::string_view chosen, const std::string& home, const std::string& xdgConfigHome);

// Reserves folder/fileName, or the first free "NAME (2).EXT", "NAME (3).EXT"…: a name that no
// file holds (its ".part" neither) and that is not in heldByRunning (full paths of running
// downloads). The ".part" file is created exclusively, so two reservations never get one name.
// The folder is created when missing. Gives the final path (the ".part" file lies beside it), or
// why nothing could be created.
Result<std::string> ReserveDownloadTarget(const std::string& folder, const std::string& fileName,
                                          const std::set<std::string>& heldByRunning);

// The finished download: path + ".part" renamed to path, never over a file that took the name
// meanwhile; the reason when it could not be renamed.
Result<void> CompleteDownloadTarget(const std::string& path);

// A failed file operation's errno as the downloads list says it.
std::string FileErrorReason(int error);

}  // namespace korvane
