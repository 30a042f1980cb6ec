#include "korvane/rules/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace korvane::rules {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of a valid UTF-8 sequence at the start of s, or 0.
std::size_t Utf8Sequence(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  std::size_t len;
  unsigned cp;
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF)
    len = 2, cp = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF)
    len = 3, cp = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4)
    len = 4, cp = b & 0x07;
  else
    return 0;
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return len;
}

std::string CleanUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const std::size_t len = Utf8Sequence(s);
    if (len == 0) {
      out += kReplacement;
      s.remove_prefix(1);
    } else {
      out.append(s.substr(0, len));
      s.remove_prefix(len);
    }
  }
  return out;
}

bool IsUtf8Name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.empty() || lower == "utf-8" || lower == "utf8" || lower == "us-ascii";
}

}  // namespace

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
  if (IsUtf8Name(charset)) return CleanUtf8(bytes);
  iconv_t cd = iconv_open("UTF-8", std::string(charset).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return CleanUtf8(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: replace one byte and go on.
      out += kReplacement;
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  // iconv takes names it half-recognises ("utf-8" with bytes after it) for UTF-8 and then passes
  // through sequences beyond U+10FFFF: what leaves here is well-formed whatever it did.
  return CleanUtf8(out);
}

}  // namespace korvane::rules
