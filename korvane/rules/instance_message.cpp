#include "korvane/shell/core/instance_message.h"

namespace korvane::shell {
namespace {

constexpr std::string_view kOpen = "OPEN ";

// The blanks a byte-array trim removes: space, TAB, LF, VT, FF, CR.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string InstanceOpenMessage(std::string_view address) {
  std::string line(kOpen);
  for (char c : address) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

std::optional<std::string> InstanceOpenAddress(std::string_view line) {
  line = Trim(line);
  // "OPEN " with no address (the home page) is "OPEN" once trimmed.
  if (line == Trim(kOpen)) return std::string();
  if (!line.starts_with(kOpen)) return std::nullopt;
  return std::string(Trim(line.substr(kOpen.size())));
}

}  // namespace korvane::shell
