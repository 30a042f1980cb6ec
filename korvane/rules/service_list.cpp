#include "korvane/rules/service_list.h"

#include "common/files.h"
#include "common/text.h"
#include "korvane/rules/text_encoding.h"

namespace korvane::rules {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The entry of one line: caption before the first "http://" or "https://", address from it on;
// without either the whole line is the caption and the host.
ServiceEntry EntryOf(std::string_view line, int group) {
  const std::size_t plain = line.find("http://");
  const std::size_t secure = line.find("https://");
  const std::size_t at = std::min(plain, secure);
  ServiceEntry entry;
  entry.group = group;
  if (at == std::string_view::npos) {
    entry.caption = std::string(line);
    entry.address = "http://" + std::string(line);
    return entry;
  }
  const std::string_view scheme = at == plain ? "http://" : "https://";
  entry.caption = std::string(Trimmed(line.substr(0, at)));
  entry.address = std::string(scheme) + std::string(Trimmed(line.substr(at + scheme.size())));
  return entry;
}

}  // namespace

std::vector<ServiceEntry> ParseServiceList(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  std::string text(bytes);
  // Files from the original platform are in its Windows-1251 code page.
  if (ToUtf8(text, "utf-8") != text) text = ToUtf8(text, "windows-1251");

  std::vector<ServiceEntry> entries;
  int group = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      // CR LF, LF and CR each end one line.
      const std::size_t next = rest.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
      rest.remove_prefix(next);
    }
    if (line.empty()) {
      ++group;
    } else if (line.front() != ';') {
      entries.push_back(EntryOf(line, group));
    }
  }
  return entries;
}

std::optional<std::vector<ServiceEntry>> LoadServiceList(const std::string& path) {
  const auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return ParseServiceList(*text);
}

std::vector<std::string> ServicePageChoices(const std::vector<ServiceEntry>& entries) {
  std::vector<std::string> choices;
  for (const auto& entry : entries)
    if (!entry.Inert()) choices.push_back(entry.address);
  return choices;
}

}  // namespace korvane::rules
