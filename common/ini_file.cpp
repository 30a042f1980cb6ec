#include "common/ini_file.h"

#include <optional>

#include "common/files.h"

namespace korvane {
namespace {

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// "[name]" -> name; nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  auto t = Trim(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  t.remove_prefix(1);
  auto close = t.find(']');
  return Trim(close == std::string_view::npos ? t : t.substr(0, close));
}

struct KeyLine {
  std::string_view key, value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  auto t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
  auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Lines [begin, end) of the first section with this name; begin is the header's index.
struct SectionSpan {
  std::size_t header, end;
};
std::optional<SectionSpan> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i]);
    if (!name || !SameName(*name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && !SectionName(lines[j])) ++j;
    return SectionSpan{i, j};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, SectionSpan span,
                                   std::string_view key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    auto k = KeyOf(lines[i]);
    if (k && SameName(k->key, key)) return i;
  }
  return std::nullopt;
}

// A value is one line: line breaks inside it would split the file.
std::string OneLine(std::string_view v) {
  std::string s(v);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::optional<std::int64_t> ParseInteger(std::string_view t) {
  t = Trim(t);
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return std::nullopt;
  unsigned long long v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    if (v > (static_cast<unsigned long long>(INT64_MAX) + 1 - d) / base) return std::nullopt;
    v = v * base + d;
  }
  if (!neg && v > static_cast<unsigned long long>(INT64_MAX)) return std::nullopt;
  return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

}  // namespace

IniFile::IniFile(std::string path, mode_t createMode) : path_(std::move(path)), createMode_(createMode) {}

IniFile::Snapshot IniFile::Load() const {
  Snapshot s;
  auto text = ReadWholeFile(path_);
  if (!text) return s;
  s.exists = true;
  std::string_view rest = *text;
  // A UTF-8 byte order mark is not part of the first line.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  auto nl = rest.find('\n');
  if (nl != std::string_view::npos && nl > 0 && rest[nl - 1] == '\r') s.eol = "\r\n";
  while (!rest.empty()) {
    auto e = rest.find('\n');
    std::string_view line = rest.substr(0, e);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    s.lines.emplace_back(line);
    if (e == std::string_view::npos) break;
    rest.remove_prefix(e + 1);
  }
  return s;
}

bool IniFile::Store(const Snapshot& s) {
  std::string out;
  for (const auto& l : s.lines) out += l + s.eol;
  return WriteFileAtomic(path_, out, createMode_);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  auto span = FindSection(s.lines, section);
  if (!span) return std::string(fallback);
  auto at = FindKey(s.lines, *span, key);
  if (!at) return std::string(fallback);
  return std::string(KeyOf(s.lines[*at])->value);
}

std::int64_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int64_t fallback) const {
  auto v = ParseInteger(ReadString(section, key, ""));
  return v ? *v : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  std::string v = OneLine(value);
  auto span = FindSection(s.lines, section);
  if (!span) {
    s.lines.push_back("[" + std::string(section) + "]");
    s.lines.push_back(std::string(key) + "=" + v);
    return Store(s);
  }
  if (auto at = FindKey(s.lines, *span, key)) {
    std::string kept(KeyOf(s.lines[*at])->key);  // the key keeps its spelling
    s.lines[*at] = kept + "=" + v;
    return Store(s);
  }
  // New keys go after the section's last non-blank line, before the blank lines that part it
  // from the next section.
  std::size_t insertAt = span->end;
  while (insertAt > span->header + 1 && Trim(s.lines[insertAt - 1]).empty()) --insertAt;
  s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(key) + "=" + v);
  return Store(s);
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  auto span = FindSection(s.lines, section);
  if (!span) return true;
  auto at = FindKey(s.lines, *span, key);
  if (!at) return true;
  s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return Store(s);
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  std::vector<std::string> keys;
  auto span = FindSection(s.lines, section);
  if (!span) return keys;
  for (std::size_t i = span->header + 1; i < span->end; ++i)
    if (auto k = KeyOf(s.lines[i])) keys.emplace_back(k->key);
  return keys;
}

}  // namespace korvane
