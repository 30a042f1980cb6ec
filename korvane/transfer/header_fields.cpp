/*
 * Reads single values out of a raw HTTP header block and out of the first bytes of a probed body.
 * FindHeaderLine does the scanning: it walks the block line by line for a prefix, and FieldValue,
 * StatusCode and the Content-* readers trim and check what follows it. Sizes come back as digit
 * strings, with UnknownSize when no number can be read, so totals beyond 32 bits pass through
 * unchanged. Types map to extensions through the "mim.txt" lines the caller passes in.
 */
#include "korvane/transfer/header_fields.h"

#include <cstdint>

#include "common/text.h"
#include "korvane/links/media_link.h"

namespace korvane {
namespace {

// Stops at the first non-digit: "1234abc" gives "1234", and "x1" gives nothing.
std::string_view LeadingDigits(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return s.substr(0, n);
}

// The value of a "Name:" line: the text after the colon, trimmed. Servers may leave out the
// blank after the colon or put several; both read the same.
std::string FieldValue(std::string_view headers, std::string_view name) {
  std::string line = FindHeaderLine(headers, name);
  if (line.empty()) return {};
  // Cutting name.size() characters works because the prefix matched at the start of the line,
  // whatever its case.
  return std::string(Trimmed(std::string_view(line).substr(name.size())));
}

}  // namespace

std::string FindHeaderLine(std::string_view headers, std::string_view prefix) {
  while (!headers.empty()) {
    auto end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    // Lines end at LF, and one trailing CR is dropped, so CR LF and a bare LF read alike.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The prefix must match at the start of the line, so "X-Location:" never answers a search for
    // "Location:".
    if (StartsWithNoCase(line, prefix)) return std::string(line);
    if (end == std::string_view::npos) break;
    headers.remove_prefix(end + 1);
  }
  return {};
}

int StatusCode(std::string_view headers) {
  std::string line = FindHeaderLine(headers, "HTTP/");
  auto blank = line.find(' ');
  if (blank == std::string::npos) return 0;
  auto digits = LeadingDigits(Trimmed(std::string_view(line).substr(blank + 1)));
  // More than six digits also gives 0, which keeps the number within int.
  if (digits.empty() || digits.size() > 6) return 0;
  return static_cast<int>(WholeNumber(digits).value_or(0));
}

std::string ContentLength(std::string_view headers) {
  const std::string value = FieldValue(headers, "Content-Length:");  // the digits point into it
  auto digits = LeadingDigits(value);
  // With no leading digit the size is not known.
  if (digits.empty()) return std::string(UnknownSize);
  return std::string(digits);
}

std::string ContentRangeTotal(std::string_view headers) {
  const std::string value = FieldValue(headers, "Content-Range:");
  // The total follows the last slash: "bytes 0-1023/4000" gives "4000".
  const auto slash = value.rfind('/');
  if (slash == std::string::npos) return std::string(UnknownSize);
  const std::string_view total = Trimmed(std::string_view(value).substr(slash + 1));
  // Every character of the total must be a digit, so "*" and "12x" are refused.
  if (total.empty() || LeadingDigits(total).size() != total.size()) return std::string(UnknownSize);
  return std::string(total);
}

std::string ContentTypeOf(std::string_view headers) {
  std::string v = FieldValue(headers, "Content-Type:");
  // Cuts at the first blank, then at the first ';': "video/x-flv; charset=x" becomes
  // "video/x-flv;" and then "video/x-flv".
  v = v.substr(0, v.find(' '));
  v = v.substr(0, v.find(';'));
  return std::string(Trimmed(v));
}

std::string ExtensionForType(std::string_view type, const std::vector<std::string>& mimLines) {
  if (type.empty()) return {};
  // The trailing ";" keeps "video/mp4" from matching a longer type that begins with it.
  std::string needle = std::string(type) + ";";
  for (const auto& line : mimLines) {
    // The first line listing the type decides. If its name has no point, the result is empty and
    // later lines are not tried.
    if (line.find(needle) == std::string::npos) continue;
    std::string_view name = std::string_view(line).substr(0, line.find(':'));
    auto dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    // ".flv:video/x-flv;" gives "flv", and "video.htm:text/html;" gives "htm".
    return std::string(Trimmed(name.substr(dot + 1)));
  }
  return {};
}

std::string ContentTypeExt(std::string_view headers, const std::vector<std::string>& mimLines) {
  return ExtensionForType(ContentTypeOf(headers), mimLines);
}

std::string LocationOf(std::string_view headers) { return FieldValue(headers, "Location:"); }

std::string HexOf(const unsigned char* bytes, std::size_t count) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // The high half comes first: 0xA0 gives "A0".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string HexOf(std::string_view bytes) {
  return HexOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string AtorSize(const unsigned char* bytes, std::size_t count) {
  // Needs the 8-byte "atorrent" mark and the 4 header-length bytes at offsets 16 to 19.
  if (count < 20 || std::string_view(reinterpret_cast<const char*>(bytes), 8) != "atorrent")
    return std::string(UnknownSize);
  std::uint32_t h = 0;
  // Little-endian, so byte 16 is the lowest.
  for (int i = 3; i >= 0; --i) h = (h << 8) | bytes[16 + i];
  // The size field must lie inside the bytes read; beyond them it is not known here.
  std::uint64_t at = 24ULL + h;
  // The offset is computed in 64 bits, so a length of 0xFFFFFFFF cannot wrap past this check.
  if (at + 8 > count) return std::string(UnknownSize);
  std::uint64_t v = 0;
  // Reads eight little-endian bytes: the test's 00 10 00 00 01 00 00 00 at offset 28 give
  // 0x100001000, which is 4294971392.
  for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
  return std::to_string(static_cast<std::int64_t>(v));
}

std::string AddressExtension(std::string_view address) {
  auto dot = address.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (address.find_first_of(":\\", dot) != std::string_view::npos) return {};
  return std::string(address.substr(dot));
}

}  // namespace korvane
