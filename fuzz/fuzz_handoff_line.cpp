// Link lines for the downloader from page-supplied fields. Read back as the downloader reads
// them (the first 11 characters are the separator, then "@", then five parts), they give the
// fields that went in with line breaks as blanks, and the title cut at 200 characters.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "korvane/transfer/handoff.h"
#include "korvane/transfer/header_fields.h"

namespace {

using namespace korvane;
using korvane::fuzz::Require;

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// address, "1", title, page, kind
std::vector<std::string> ReadBack(const std::string& line) {
  Require(line.size() >= 12 && line[11] == '@');
  const std::string token = line.substr(0, 11);
  std::vector<std::string> parts;
  std::string_view rest = std::string_view(line).substr(12);
  for (std::size_t at; (at = rest.find(token)) != std::string_view::npos; rest.remove_prefix(at + 11))
    parts.emplace_back(rest.substr(0, at));
  parts.emplace_back(rest);
  Require(parts.size() == 5 && parts[1] == "1");
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The token comes from the input's first bytes, so the fuzzer can steer fields towards it.
  std::mt19937 random(static_cast<std::uint32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24));
  const auto f = korvane::fuzz::Fields(data + 4, size - 4, 6);

  const auto plain = ReadBack(LinkLine(f[0], f[1], f[2], f[3], random));
  Require(plain[0] == OneLine(f[0]) && plain[2] == OneLine(f[1]) && plain[3] == OneLine(f[2]) &&
          plain[4] == OneLine(f[3]));

  ShownRow row;
  row.Address = f[0], row.Title = f[1], row.PageAddress = f[2], row.Kind = f[3], row.AltAddress = f[4];
  row.Info = f[5];
  const auto handed = ReadBack(HandOffLine(row, random));
  const std::string& fetched = row.AltAddress.empty() || row.AltAddress == "-" ? row.Address : row.AltAddress;
  Require(handed[0] == OneLine(fetched));
  Require(handed[3] == OneLine(row.PageAddress));
  Require(handed[4] == OneLine(row.Kind.empty() ? "-" : row.Kind));
  // The title is the whole title, or its trimmed first 200 characters, never a character cut in two.
  std::string whole(Trimmed(row.Title));
  if (whole.empty()) whole = "Unknown";
  const std::string info(Trimmed(row.Info));
  const bool audio = AsciiLowerCase(AddressExtension(row.Address)) == ".mp3";
  const std::string title = OneLine(handed[2]);
  Require(handed[2] == title);
  if (!korvane::fuzz::IsUtf8(whole) || !korvane::fuzz::IsUtf8(info)) return 0;
  Require(korvane::fuzz::IsUtf8(title));
  Require(korvane::fuzz::Utf8Length(title) <= HandOffTitleLimit);
  const std::string full = audio && !info.empty() ? whole + " - " + info : whole;
  if (korvane::fuzz::Utf8Length(full) <= HandOffTitleLimit)
    Require(title == OneLine(full));
  else
    Require(!title.empty() && OneLine(full).starts_with(title));
  return 0;
}
