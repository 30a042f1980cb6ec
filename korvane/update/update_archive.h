#pragma once
// Unpacking the updater and its companion file from the update archive: two members by exact
// name, regular files only, size-limited, CRC-checked, each written to a new file and renamed
// into place so that nothing outside the folder is touched and no half file is left.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::update {

inline constexpr std::int64_t MaxUpdateBytes = std::int64_t{256} << 20;
inline constexpr std::string_view UpdaterMember = "update.exe";
inline constexpr std::string_view CompanionMember = "update.ini";
// The unpacked updater's name beside the program.
inline constexpr std::string_view UpdaterFileName = "update";

// The file name a member is unpacked to, empty for a member that is never unpacked.
std::string_view MemberTarget(std::string_view memberName);
// Whether a member is taken: a wanted name, not a link or folder (unixMode: the mode the
// archive records for it, when it records one), at most MaxUpdateBytes.
bool MemberAccepted(std::string_view memberName, std::uint64_t size, std::optional<mode_t> unixMode);

// Unpacks the accepted members into folder (with a trailing "/"), replacing what is there;
// returns how many were written. A member that fails its check or its CRC is not written.
int UnpackUpdate(const std::string& archivePath, const std::string& folder);

}  // namespace korvane::update
