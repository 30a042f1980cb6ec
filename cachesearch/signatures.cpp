/*
 * Types a file from its leading bytes. The bytes become uppercase hex text, and the signature
 * lines are tried in order until one line's pattern matches the start of that text. A pattern is
 * literal hex digits, optionally split by x…x groups whose decimal count gives the number of hex
 * digits, or half-bytes, to skip. LoadSignatureList supplies the lines, HexText the text and
 * MatchSignature the choice, and SniffFileTypeAndSize applies them to a file's body.
 */
#include "cachesearch/signatures.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "cachesearch/entry_body.h"
#include "common/text.h"

namespace cachesearch {
namespace {

std::size_t SkipCount(std::string_view text) {
  // An empty group, as in "00xx00", or a non-decimal one, as in "x8ax00", throws, and
  // MatchSignature lets the error through.
  const auto n = korvane::WholeNumber(text);
  if (!n) throw SignatureError("skip group is not a decimal number: '" + std::string(text) + "'");
  return static_cast<std::size_t>(*n);
}

// A pattern with skip groups: literal runs at even places, counts at odd places.
bool MatchesWithSkips(std::string_view hex, std::string_view pattern) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    // Splitting at every x: "Ax3x5" gives "A", "3", "5"; a leading group gives an empty first
    // literal.
    std::size_t x = pattern.find('x', start);
    parts.push_back(pattern.substr(start, x == std::string_view::npos ? x : x - start));
    if (x == std::string_view::npos) break;
    start = x + 1;
  }
  // An unclosed group ("AAx8") has an even number of parts; such a line types nothing.
  if (parts.size() % 2 == 0) return false;
  std::vector<std::size_t> counts;
  std::size_t required = 0;
  // Every count is parsed before any comparison, so a malformed group throws whatever the text is.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i % 2 == 1) {
      counts.push_back(SkipCount(parts[i]));
      required += counts.back();
    } else {
      required += parts[i].size();
    }
  }
  // required sums all literals and skips; "Ax3x5" needs 5 digits.
  if (hex.size() < required) return false;
  std::size_t p = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t left = hex.size() - p;
    if (i % 2 == 1) {
      std::size_t n = counts[i / 2];
      // By the length check, any parts after a skip that ends exactly at the end add no length, so
      // the match is complete.
      if (n == left) return true;
      if (n > left) return false;
      p += n;
    } else {
      // Comparison is case-sensitive against the uppercase text, so lowercase patterns never
      // match.
      if (hex.compare(p, parts[i].size(), parts[i]) != 0) return false;
      p += parts[i].size();
    }
  }
  return true;
}

}  // namespace

korvane::Result<SignatureList> LoadSignatureList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return korvane::Failure("cannot read " + path);
  std::ostringstream all;
  all << in.rdbuf();
  // Reading can fail after the open succeeded; bad() reports that.
  if (in.bad()) return korvane::Failure("cannot read " + path);
  const std::string text = all.str();
  SignatureList lines;
  std::size_t start = 0;
  // A trailing break adds no empty last line, but an empty line between two breaks is kept, and
  // MatchSignature then skips it.
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // A CR followed directly by LF is one break, so CR LF files give no empty lines.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // E.g. 20 bytes give 26 digits: only the first 13 are converted.
  if (bytes.size() > kSignatureBytes) bytes = bytes.substr(0, kSignatureBytes);
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::string MatchSignature(std::string_view hex, const SignatureList& list, SignatureFlavour flavour) {
  // An empty file has no type, even for a pattern that is a bare skip group.
  if (hex.empty()) return {};
  for (const std::string& line : list) {
    std::string_view pattern, type;
    std::size_t sep = line.find('_');
    if (sep != std::string::npos) {
      pattern = korvane::TrimmedSpaces(std::string_view(line).substr(0, sep));
      type = korvane::TrimmedSpaces(std::string_view(line).substr(sep + 1));
    } else if (flavour == SignatureFlavour::Korvane) {
      pattern = type = korvane::TrimmedSpaces(line);
    } else {
      continue;
    }
    // An empty pattern matches nothing, so a blank line cannot shadow the lines after it.
    if (pattern.empty()) continue;
    // substr returns a shorter piece when hex is shorter than a plain pattern, and that never
    // equals it.
    bool matched = pattern.find('x') == std::string_view::npos ? hex.substr(0, pattern.size()) == pattern
                                                               : MatchesWithSkips(hex, pattern);
    if (matched) return std::string(type);
  }
  return {};
}

std::string SniffFileType(const std::string& path, const SignatureList& list, SignatureFlavour flavour) {
  return SniffFileTypeAndSize(path, list, flavour).type;
}

SniffedFile SniffFileTypeAndSize(const std::string& path, const SignatureList& list,
                                 SignatureFlavour flavour) {
  SourceFile file(path);
  const EntryBody body = LocateBody(file);
  return {MatchSignature(HexText(ReadBodyHead(file, body, kSignatureBytes)), list, flavour), body.size};
}

}  // namespace cachesearch
