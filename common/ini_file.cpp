#include "common/ini_file.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "common/files.h"
#include "common/text.h"

namespace korvane {
namespace {

enum class Encoding { Utf8, Windows1251, Utf16LE, Utf16BE };

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;  // 0: the bytes there are no UTF-8 sequence
};

// The UTF-8 sequence at text[at], strictly (no overlong forms, nothing above U+10FFFF).
// Surrogate code points are allowed only for text decoded from UTF-16, where an unpaired half
// is kept as its own three-byte sequence so that the file is written back as it was.
CodePoint Utf8At(std::string_view text, std::size_t at, bool allowSurrogates) {
  auto byte = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0x100u;
  };
  const unsigned b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t n = 0;
  char32_t cp = 0;
  unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED && !allowSurrogates) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned b = byte(i);
    if (b < lo || b > hi) return {};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, n};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = Utf8At(text, i, false);
    if (c.length == 0) return false;
    i += c.length;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order. The conversions are
// written out here rather than taken from iconv: glibc's CP1251 refuses byte 0x98 (unassigned),
// which Windows reads as U+0098, and a file holding it could then not be written back as it was;
// with this table every byte survives the round trip. UTF-16 needs no table at all.
constexpr char16_t kWindows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

void AppendWindows1251(std::string& out, unsigned char b) {
  if (b < 0x80)
    out += static_cast<char>(b);
  else if (b >= 0xC0)
    AppendUtf8(out, static_cast<char32_t>(0x0410 + (b - 0xC0)));
  else
    AppendUtf8(out, kWindows1251High[b - 0x80]);
}

std::optional<char> Windows1251Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
  for (std::size_t i = 0; i < 64; ++i)
    if (kWindows1251High[i] == cp) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

// What callers pass is taken as UTF-8; a byte that is not part of a UTF-8 sequence is read as
// Windows-1251, the way a file that is not UTF-8 is read, so no file gets invalid UTF-8 from a
// write and ends up read as Windows-1251 as a whole. Names only looked up may hold the unpaired
// UTF-16 halves that a UTF-16 file's names can have (ReadSection gives them so).
std::string AsUtf8(std::string_view text, bool allowSurrogates = false) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = Utf8At(text, i, allowSurrogates);
    if (c.length > 0) {
      out.append(text.substr(i, c.length));
      i += c.length;
    } else {
      AppendWindows1251(out, static_cast<unsigned char>(text[i++]));
    }
  }
  return out;
}
std::string LookupName(std::string_view name) { return AsUtf8(name, true); }

struct DecodedFile {
  std::string text;  // UTF-8
  Encoding encoding = Encoding::Utf8;
  bool bom = false;
  std::string trailer;  // odd last byte of a UTF-16 file
};

// How a file is read: a UTF-16 BOM (LE or BE) decodes it, a UTF-8 BOM is skipped, and text that
// is not valid UTF-8 is Windows-1251, the code page of the platform the files come from. Every
// step is reversible, so writing the text back in the same encoding gives the same bytes.
DecodedFile Decode(std::string_view bytes) {
  DecodedFile d;
  const std::string_view head = bytes.substr(0, 2);
  if (head == "\xFF\xFE" || head == "\xFE\xFF") {
    const bool le = head[0] == '\xFF';
    d.encoding = le ? Encoding::Utf16LE : Encoding::Utf16BE;
    d.bom = true;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) {
      d.trailer = bytes.substr(bytes.size() - 1);
      bytes.remove_suffix(1);
    }
    auto unit = [&](std::size_t i) -> char32_t {
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      return le ? (a | (b << 8)) : ((a << 8) | b);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      char32_t cp = unit(i);
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < bytes.size()) {
        const char32_t low = unit(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(d.text, cp);
    }
    return d;
  }
  if (bytes.starts_with(kUtf8Bom)) {
    d.bom = true;
    bytes.remove_prefix(kUtf8Bom.size());
  }
  if (IsUtf8(bytes)) {
    d.text = std::string(bytes);
    return d;
  }
  d.encoding = Encoding::Windows1251;
  d.text.reserve(bytes.size() * 2);
  for (char c : bytes) AppendWindows1251(d.text, static_cast<unsigned char>(c));
  return d;
}

// The UTF-8 text in the encoding (without BOM); nothing when it holds a character the encoding
// cannot.
std::optional<std::string> Encode(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::Utf8) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  const bool le = encoding == Encoding::Utf16LE;
  auto put16 = [&](char32_t u) {
    const char a = static_cast<char>(u & 0xFF), b = static_cast<char>(u >> 8);
    out += le ? a : b;
    out += le ? b : a;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = Utf8At(text, i, encoding != Encoding::Windows1251);
    if (c.length == 0) return std::nullopt;
    i += c.length;
    if (encoding == Encoding::Windows1251) {
      const auto b = Windows1251Byte(c.value);
      if (!b) return std::nullopt;
      out += *b;
    } else if (c.value >= 0x10000) {
      put16(0xD800 + ((c.value - 0x10000) >> 10));
      put16(0xDC00 + ((c.value - 0x10000) & 0x3FF));
    } else {
      put16(c.value);
    }
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// "[name]" -> name; nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  auto t = TrimmedWhitespace(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  t.remove_prefix(1);
  auto close = t.find(']');
  return TrimmedWhitespace(close == std::string_view::npos ? t : t.substr(0, close));
}

struct KeyLine {
  std::string_view key, value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  auto t = TrimmedWhitespace(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
  auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{TrimmedWhitespace(t.substr(0, eq)), TrimmedWhitespace(t.substr(eq + 1))};
}

// One pair of matching quotes around a value is not part of it: that is how a value keeps its
// leading or trailing blanks. A lone quote, or quotes at one end only, stay.
std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

struct Line {
  std::string text;  // UTF-8, without its line end
  std::string eol;   // "\r\n", "\n", "\r", or empty for a last line without one
};
using Lines = std::vector<Line>;

}  // namespace

struct IniFile::Snapshot {
  Lines lines;
  std::string eol = "\n";  // for lines a write adds: the file's first line end
  Encoding encoding = Encoding::Utf8;
  bool bom = false;
  std::string trailer;
  bool readable = true;  // false: the file is there but could not be read; never replace it
};

namespace {

// Lines [header, end) of the first section with this name; header is the header's index.
struct SectionSpan {
  std::size_t header, end;
};
std::optional<SectionSpan> FindSection(const Lines& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i].text);
    if (!name || !SameName(*name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && !SectionName(lines[j].text)) ++j;
    return SectionSpan{i, j};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const Lines& lines, SectionSpan span, std::string_view key) {
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    auto k = KeyOf(lines[i].text);
    if (k && SameName(k->key, key)) return i;
  }
  return std::nullopt;
}

// A value is one line: line breaks inside it would split the file.
std::string OneLine(std::string_view v) {
  std::string s = AsUtf8(v);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

std::optional<std::int64_t> ParseInteger(std::string_view t) {
  t = TrimmedWhitespace(t);
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  unsigned base = 10;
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
    const auto digit = static_cast<unsigned>(d);  // 0 to 15, as tested above
    if (v > (static_cast<unsigned long long>(INT64_MAX) + 1 - digit) / base) return std::nullopt;
    v = v * base + digit;
  }
  if (!neg && v > static_cast<unsigned long long>(INT64_MAX)) return std::nullopt;
  return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

}  // namespace

// Names that a write could not find again: a line break splits the line, "]" ends a section
// name and "=" a key early, a key starting with ";" or "[" is a comment or a section, and blanks
// around a name are not part of what is read.
bool IniFile::WritableNames(std::string_view section, std::string_view key) {
  if (section.find_first_of("\r\n]") != std::string_view::npos || TrimmedWhitespace(section) != section)
    return false;
  if (key.find_first_of("\r\n=") != std::string_view::npos || TrimmedWhitespace(key) != key) return false;
  return key.empty() || (key[0] != ';' && key[0] != '[');
}

IniFile::IniFile(std::string path, mode_t createMode) : path_(std::move(path)), createMode_(createMode) {}

IniFile::Snapshot IniFile::Load() const {
  Snapshot s;
  const auto bytes = ReadWholeFile(path_);
  if (!bytes) {
    std::error_code ec;
    s.readable = std::filesystem::status(path_, ec).type() == std::filesystem::file_type::not_found;
    return s;
  }
  DecodedFile d = Decode(*bytes);
  s.encoding = d.encoding;
  s.bom = d.bom;
  s.trailer = std::move(d.trailer);
  // Lines end in CR LF, LF or CR; each keeps its own end, and added lines take the first one.
  std::string_view rest = d.text;
  bool sawEol = false;
  while (!rest.empty()) {
    const auto e = rest.find_first_of("\r\n");
    Line line{std::string(rest.substr(0, e)), {}};
    if (e == std::string_view::npos) {
      rest = {};
    } else {
      const std::size_t n = rest.substr(e, 2) == "\r\n" ? 2 : 1;
      line.eol = std::string(rest.substr(e, n));
      rest.remove_prefix(e + n);
      if (!sawEol) s.eol = line.eol;
      sawEol = true;
    }
    s.lines.push_back(std::move(line));
  }
  return s;
}

bool IniFile::Store(const Snapshot& s) {
  if (!s.readable) return false;
  std::string text;
  for (const auto& l : s.lines) {
    text += l.text;
    text += l.eol.empty() ? s.eol : l.eol;
  }
  Encoding encoding = s.encoding;
  auto bytes = Encode(text, encoding);
  // Windows-1251 bytes that happen to form valid UTF-8 would be read back as UTF-8.
  if (bytes && encoding == Encoding::Windows1251 && !IsAscii(*bytes) && IsUtf8(*bytes)) bytes.reset();
  if (!bytes) {
    // The encoding cannot hold the text: the whole file becomes UTF-8, never a mixed file.
    encoding = Encoding::Utf8;
    bytes = std::move(text);
  }
  std::string out;
  if (encoding == Encoding::Utf16LE)
    out = "\xFF\xFE";
  else if (encoding == Encoding::Utf16BE)
    out = "\xFE\xFF";
  else if (s.bom)
    out = kUtf8Bom;
  out += *bytes;
  if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) out += s.trailer;
  return WriteFileAtomic(path_, out, createMode_);
}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const {
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  auto span = FindSection(s.lines, LookupName(section));
  if (!span) return std::nullopt;
  auto at = FindKey(s.lines, *span, LookupName(key));
  if (!at) return std::nullopt;
  return std::string(Unquoted(KeyOf(s.lines[*at].text)->value));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  auto v = ReadValue(section, key);
  return v ? std::move(*v) : std::string(fallback);
}

std::int64_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int64_t fallback) const {
  auto v = ParseInteger(ReadString(section, key, ""));
  return v ? *v : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view sectionText, std::string_view keyText, std::string_view value) {
  const std::string section = AsUtf8(sectionText), key = AsUtf8(keyText);
  if (!WritableNames(section, key)) return false;
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  const std::string line = key + "=" + OneLine(value);
  auto span = FindSection(s.lines, section);
  if (!span) {
    s.lines.push_back({"[" + section + "]", {}});
    s.lines.push_back({line, {}});
    return Store(s);
  }
  if (auto at = FindKey(s.lines, *span, key)) {
    std::string kept(KeyOf(s.lines[*at].text)->key);  // the key keeps its spelling
    s.lines[*at].text = kept + "=" + OneLine(value);
    return Store(s);
  }
  // New keys go after the section's last non-blank line, before the blank lines that part it
  // from the next section.
  std::size_t insertAt = span->end;
  while (insertAt > span->header + 1 && TrimmedWhitespace(s.lines[insertAt - 1].text).empty()) --insertAt;
  s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), {line, s.eol});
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
  auto span = FindSection(s.lines, LookupName(section));
  if (!span) return true;
  auto at = FindKey(s.lines, *span, LookupName(key));
  if (!at) return true;
  s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return Store(s);
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::lock_guard lock(mutex_);
  Snapshot s = Load();
  std::vector<std::string> keys;
  auto span = FindSection(s.lines, LookupName(section));
  if (!span) return keys;
  for (std::size_t i = span->header + 1; i < span->end; ++i)
    if (auto k = KeyOf(s.lines[i].text)) keys.emplace_back(k->key);
  return keys;
}

}  // namespace korvane
