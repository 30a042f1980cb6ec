#include "korvane/rules/instance_message.h"

#include "common/text.h"

namespace korvane::rules {
namespace {

constexpr std::string_view kOpen = "OPEN ";

}  // namespace

std::string InstanceOpenMessage(std::string_view address) {
  std::string line(kOpen);
  for (char c : address) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

std::optional<std::string> InstanceOpenAddress(std::string_view line) {
  line = TrimmedWhitespace(line);
  // "OPEN " with no address (the home page) is "OPEN" once trimmed.
  if (line == TrimmedWhitespace(kOpen)) return std::string();
  if (!line.starts_with(kOpen)) return std::nullopt;
  return std::string(TrimmedWhitespace(line.substr(kOpen.size())));
}

}  // namespace korvane::rules
