#pragma once
// The one message a later start sends the profile's owner over its local socket: "OPEN " and
// the address on one line. The owner answers "OK" once the window is open.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::rules {

inline constexpr std::size_t InstanceMessageLimit = 1 << 16;  // an address longer than this is not an address

// The line for an address (line breaks inside it become blanks), ending in "\n".
std::string InstanceOpenMessage(std::string_view address);

// The address of a received line (as read, its "\n" included or not): the text after "OPEN "
// with blanks trimmed at both ends (empty: the home page); nothing when the line is no open
// message.
std::optional<std::string> InstanceOpenAddress(std::string_view line);

}  // namespace korvane::rules
