// Addresses typed or loaded, through the display and navigation forms of the address box. An
// address that holds no alias form in any case passes unchanged, and a translation only ever
// swaps one form for another, so its length is bounded by the longest swap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "korvane/rules/address_aliases.h"

using korvane::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane::rules;
  const std::string address(reinterpret_cast<const char*>(data), size);
  const std::string display = ToDisplayAddress(address);
  const std::string navigation = ToNavigationAddress(address);
  // Every form names one of two hosts' sites; an address that mentions neither cannot change.
  const std::string lower = korvane::AsciiLowerCase(address);
  if (lower.find("vkontakte") == std::string::npos && lower.find("mail.ru") == std::string::npos &&
      lower.find("vk.com") == std::string::npos) {
    Require(display == address && navigation == address);
  }
  // Forms differ by at most a few dozen characters and each replaced one is at least 10 long.
  Require(display.size() <= address.size() * 4 + 64 && navigation.size() <= address.size() * 4 + 64);
  ToNavigationAddress(display);
  ToDisplayAddress(navigation);
  return 0;
}
