// Page bytes in any declared character set, and page source as the attribute-name case
// recovery reads it. Converted text is always well-formed UTF-8 (well-formed UTF-8 passes
// unchanged); every recovered spelling is a mixed-case spelling of its name that the source holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "korvane/rules/attribute_case.h"
#include "korvane/rules/text_encoding.h"

using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr const char* kCharsets[] = {
      "utf-8", "UTF8",    "windows-1251", "koi8-r",    "iso-8859-1", "utf-16", "shift_jis", "iso-2022-jp",
      "utf-7", "gb18030", "big5",         "x-unknown", "",           "cp1252", "UTF-32BE",  "euc-kr"};
  if (size == 0) return 0;
  const auto f = korvane::fuzz::Fields(data + 1, size - 1, 2);
  // The first byte picks a known set, or (past the table) takes the name the input gives.
  constexpr std::size_t known = sizeof kCharsets / sizeof *kCharsets;
  const std::string charset = data[0] < known ? kCharsets[data[0]] : f[1].substr(0, 64);
  const std::string& bytes = f[0];
  const std::string text = korvane::rules::ToUtf8(bytes, charset);
  Require(korvane::fuzz::IsUtf8(text));
  if (korvane::AsciiLowerCase(charset) == "utf-8" && korvane::fuzz::IsUtf8(bytes)) Require(text == bytes);

  for (const auto& [lower, spelled] : korvane::rules::AttributeNameCases(bytes)) {
    Require(!spelled.empty() && spelled != lower && korvane::AsciiLowerCase(spelled) == lower);
    Require(bytes.find(spelled) != std::string::npos);
  }
  return 0;
}
