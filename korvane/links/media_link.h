#pragma once
// The media link record and the markers shared by the analysis, the list and probing.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::string_view FieldSeparator = "@@#$%^&*(";
inline constexpr std::string_view UnknownSize = "99000000000";
inline constexpr std::string_view MediaKinds = ";flv;mp4;mp3;3gp;avi;wma;wmv;";

// Line offsets of a record inside PageLinks (record k occupies lines 8k..8k+7).
enum class LinkField : int { Title = 0, Info, Address, Duration, Size, PageAddress, AltAddress, Kind };
inline constexpr int LinkFieldCount = 8;

// The line of a record's field in a list of whole records (PageLinks, UnprobedLinks).
constexpr std::size_t FieldLine(std::size_t record, LinkField field) {
  return record * LinkFieldCount + static_cast<std::size_t>(field);
}

struct MediaLink {
  std::string Title, Info, Address, Duration, Size, PageAddress, AltAddress, Kind;
};

enum class LinkMark { Plain, Failed, Page };  // "", "!", "+"
LinkMark LinkMarkOf(std::string_view altAddress, std::string_view address);

bool IsMediaKind(std::string_view kind);

// False for an address that would split where the store's lines, probe batches or probe cache
// lines are joined: one holding the field separator or a line break. A page that slipped a
// separator in could otherwise pass results off as those of another page's address.
bool IsStorableAddress(std::string_view address);

}  // namespace korvane
