// slist.ini as a user or an old installation left it: any bytes, any encoding, any line ends.
// Every entry has a caption without line breaks and an address with its scheme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "korvane/rules/service_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane::rules;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = ParseServiceList(text);
  int group = 0;
  for (const auto& e : entries) {
    if (e.group < group) abort();
    group = e.group;
    if (e.caption.find_first_of("\r\n") != std::string::npos) abort();
    if (!e.address.starts_with("http://") && !e.address.starts_with("https://")) abort();
  }
  if (ServicePageChoices(entries).size() > entries.size()) abort();
  return 0;
}
