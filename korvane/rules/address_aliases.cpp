#include "korvane/rules/address_aliases.h"

#include <array>
#include <utility>

#include "common/maker_site.h"
#include "common/text.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane::rules {
namespace {

struct AliasRow {
  std::string navigation, display;
};

const std::array<AliasRow, 7>& Rows() {
  static const std::array<AliasRow, 7> rows = [] {
    const std::string v = "http://" + std::string(VkontakteDomain);
    const std::string m = "http://" + std::string(MyWorldWebHost);
    const std::string w = "http://" + std::string(MailVideoHost);
    return std::array<AliasRow, 7>{{
        {v + "/gsearch.php?section=video", v + "/video/find.php"},
        {v + "/gsearch.php?section=audio", v + "/audio/find.php"},
        {v + "/video.php", v + "/vfind.php"},
        {v + "/audio.php", v + "/afind.php"},
        {w + "/", m + "/video"},
        {m + "/my/audio-top", m + "/audio"},
        {v + "/photos.php?id=", v + "/albums.php?"},
    }};
  }();
  return rows;
}

// Replaces every occurrence of `from`. Scanning resumes after each inserted text so that a
// replacement can never feed itself; no row's other form contains its own form.
std::string ReplaceEvery(std::string text, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

std::string Translate(std::string_view address, bool toDisplay) {
  const std::string lower = AsciiLowerCase(address);
  for (const auto& row : Rows()) {
    const std::string& from = toDisplay ? row.navigation : row.display;
    const std::string& to = toDisplay ? row.display : row.navigation;
    // The test looks at the lower-cased address but the replacement works on the address as
    // given, so a capitalised match passes the test and changes nothing.
    if (lower.find(from) != std::string::npos) return ReplaceEvery(std::string(address), from, to);
  }
  return std::string(address);
}

}  // namespace

std::string ToDisplayAddress(std::string_view address) { return Translate(address, true); }
std::string ToNavigationAddress(std::string_view address) { return Translate(address, false); }

}  // namespace korvane::rules
