// Mail.Ru's music player is configured by a script object with file, artist and stitle
// values. Unlike the marker-coded layouts it adds to what the page already listed.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

namespace {

void ExtractMailRuPlayer(PageAnalysis& page, std::string_view text) {
  const std::string_view address = TextBeforeOr(TextAfterOr(text, "file: \"", {}), "\"", {});
  if (address.empty()) return;
  const std::string_view artist = TextBeforeOr(TextAfterOr(text, "artist: \"", {}), "\"", {});
  const std::string_view song = TextBeforeOr(TextAfterOr(text, "stitle: \"", {}), "\"", {});
  page.Add(std::string(artist) + " - " + std::string(song), {}, address);
  page.RefreshList();
}

}  // namespace

constexpr MarkerRow MailRuPlayerRow{
    .name = "Mail.Ru player settings",
    .recognises = [](const PageAnalysis&, std::string_view text) { return Contains(text, "file: \""); },
    .extract = ExtractMailRuPlayer,
    .addsToListed = true};
constexpr const MarkerRow* kRows[] = {&MailRuPlayerRow};
extern constexpr Service MailService{
    .name = "Mail.Ru", .label = "mail", .timer = {.name = "MailTmr", .intervalMs = 2000}, .rows = kRows};

}  // namespace korvane
