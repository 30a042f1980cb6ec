#pragma once
// Small file helpers shared by the programs.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The file's lines (ended by CR LF, LF or CR), or nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path);

// Replaces the file with `content` through a temporary file in the same folder and a rename, so
// a crash leaves the old or the new file, never half of one. A new file gets createMode (less
// the umask); an existing file keeps its mode, narrowed to createMode. The folder is created
// when missing. False when anything fails (the old file is then untouched).
bool WriteFileAtomic(const std::string& path, const std::string& content, mode_t createMode = 0666);

// Size of the file, or `fallback` when it does not exist or cannot be opened.
std::int64_t FileSizeOrDefault(const std::string& path, std::int64_t fallback);

// Moves from to to unless to exists (renameat2 without replacing, or a hard link where the file
// system lacks that); false with errno set, EEXIST when the name is taken.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

// Gives source's bytes the name target as well, replacing target in one step, so that they
// outlive whoever deletes source. False when it could not (target is then untouched).
bool LinkOver(const std::string& source, const std::string& target);

// Creates path empty, only when no file or link holds the name; false with errno set otherwise.
bool CreateNewFile(const std::string& path);

}  // namespace korvane
