#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace korvane {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr char kUpperHex[] = "0123456789ABCDEF";

// Every occurrence replaced in one left-to-right pass, without looking back.
std::string ReplaceOnePass(std::string_view text, std::string_view find, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(find, from)) != std::string_view::npos; from = at + find.size()) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string_view TextAfter(std::string_view text, std::string_view marker) {
  return TextAfterOr(text, marker, text);
}

std::string_view TextBefore(std::string_view text, std::string_view marker) {
  return TextBeforeOr(text, marker, text);
}

std::string_view TextAfterOr(std::string_view text, std::string_view marker, std::string_view fallback) {
  if (marker.empty()) return fallback;
  std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return fallback;
  return Trimmed(text.substr(at + marker.size()));
}

std::string_view TextBeforeOr(std::string_view text, std::string_view marker, std::string_view fallback) {
  if (marker.empty()) return fallback;
  std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return fallback;
  return Trimmed(text.substr(0, at));
}

// The replacement restarts the search at the text's start, so it may form a new occurrence
// with the characters before it. Rather than rescanning, the result is built as a stack: the
// part already written never holds an occurrence, so the first occurrence of the whole text is
// the first one that completes at the written end; it is taken off and the replacement is
// pushed back in front of the unread input to be read again. Same result, linear work.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  if (find.empty() || !Contains(text, find)) return std::string(text);
  // A replacement holding find would replace forever; replace each original occurrence once.
  if (Contains(replacement, find)) return ReplaceOnePass(text, find, replacement);

  const std::size_t n = find.size();
  const char last = find.back();
  std::string out;
  out.reserve(text.size());
  std::string pending;  // characters to read again, reversed: the back is read next
  auto feed = [&](char c) {
    out.push_back(c);
    if (c != last || out.size() < n || std::memcmp(out.data() + out.size() - n, find.data(), n) != 0)
      return false;
    out.resize(out.size() - n);
    pending.append(replacement.rbegin(), replacement.rend());
    return true;
  };
  std::size_t next = 0;
  for (;;) {
    if (!pending.empty()) {
      char c = pending.back();
      pending.pop_back();
      feed(c);
      continue;
    }
    if (next >= text.size()) break;
    // The first n-1 unread characters may complete an occurrence begun in the written tail;
    // past them, only an occurrence wholly inside the input can complete, and `at` is the first.
    std::size_t at = text.find(find, next);
    std::size_t head = std::min({at, next + n - 1, text.size()});
    bool fired = false;
    while (next < head && !fired) fired = feed(text[next++]);
    if (fired) continue;
    if (at == std::string_view::npos) {
      out.append(text.substr(next));
      break;
    }
    out.append(text.substr(next, at - next));
    next = at;
    while (!fired) fired = feed(text[next++]);  // completes within n characters at the latest
  }
  return out;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  // from_chars alone would take a leading '-'.
  if (!IsDigits(text)) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

bool IsDurationText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if ((c < '0' || c > '9') && c != ':') return false;
  return true;
}

std::string StripTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inside = false;
  for (char c : text) {
    if (inside) {
      if (c == '>') inside = false;
    } else if (c == '<') {
      inside = true;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kUpperHex[c >> 4]);
      out.push_back(kUpperHex[c & 15]);
    }
  }
  return out;
}

// A "%" within the last two characters is treated like one followed by a non-hex digit: it
// consumes what is left and appends a character of code 0. Nothing is read past the end.
std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size()) {
        out.push_back('\0');
        break;
      }
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      out.push_back(hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeU00(std::string_view text) {
  static constexpr std::string_view kEscape = "\\u00";
  std::string s = ReplaceAll(text, "\\u0025", "\\u00");
  // Codes are decoded in ascending order, one ReplaceAll each, because a decoded character can
  // complete an escape of a higher code. Only codes that actually stand in the text cost a pass.
  auto present = [&](std::array<bool, 127>& codes) {
    codes.fill(false);
    bool any = false;
    for (std::size_t at = s.find(kEscape); at != std::string::npos; at = s.find(kEscape, at + 1)) {
      if (at + 6 > s.size()) break;
      char h = s[at + 4], l = s[at + 5];
      bool upper = (h >= '0' && h <= '9') || (h >= 'A' && h <= 'F');
      upper = upper && ((l >= '0' && l <= '9') || (l >= 'A' && l <= 'F'));
      if (!upper) continue;
      const auto code = static_cast<std::size_t>(HexValue(h) * 16 + HexValue(l));  // both digits
      if (code >= 33 && code <= 126) codes[code] = any = true;
    }
    return any;
  };
  std::array<bool, 127> codes{};
  if (!present(codes)) return s;
  for (std::size_t code = 33; code <= 126; ++code) {
    if (!codes[code]) continue;
    const char pattern[] = {'\\', 'u', '0', '0', kUpperHex[code >> 4], kUpperHex[code & 15]};
    const char ch = static_cast<char>(code);
    s = ReplaceAll(s, std::string_view(pattern, 6), std::string_view(&ch, 1));
    if (!present(codes)) break;
  }
  return s;
}

bool SiteMatches(std::string_view name, std::string_view address) {
  std::string lowered;
  std::string_view rest = address;
  if (Contains(address, "http://")) {
    lowered.assign(address);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    rest = TextAfter(Trimmed(lowered), "http://");
  }
  std::string_view host = TextBefore(rest, "/");
  std::string needle(name);
  needle.push_back('.');
  if (!Contains(host, needle)) return false;
  for (;;) {
    std::string_view shorter = TextAfter(host, ".");
    if (shorter.size() >= host.size() || !Contains(shorter, needle)) break;
    host = shorter;
  }
  std::size_t dot = host.rfind('.');
  std::string_view withoutFinal = host;
  if (dot != std::string_view::npos && host.find(':', dot) == std::string_view::npos)
    withoutFinal = host.substr(0, dot);
  return withoutFinal == name;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if ((c == 0xD0 || c == 0xD2) && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (c == 0xD0 && d >= 0x80 && d <= 0x8F) {  // U+0400..040F -> U+0450..045F
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(d + 0x10);
      } else if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {  // А..П -> а..п
        out[i + 1] = static_cast<char>(d + 0x20);
      } else if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {  // Р..Я -> р..я
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(d - 0x20);
      } else if (c == 0xD2 && d == 0x90) {  // Ґ -> ґ
        out[i + 1] = static_cast<char>(0x91);
      }
      ++i;
    }
  }
  return out;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

namespace {
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view TrimmedOf(std::string_view text, std::string_view strip) {
  const std::size_t b = text.find_first_not_of(strip);
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(strip) - b + 1);
}
}  // namespace

std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  return true;
}

std::string_view TrimmedSpaces(std::string_view text) { return TrimmedOf(text, " "); }
std::string_view TrimmedSpacesAndTabs(std::string_view text) { return TrimmedOf(text, " \t"); }
std::string_view TrimmedWhitespace(std::string_view text) { return TrimmedOf(text, " \t\r\n"); }

}  // namespace korvane
