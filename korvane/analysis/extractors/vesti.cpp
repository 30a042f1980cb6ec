// Vesti's video page starts its flash player with AC_FL_RunContent(...?vid=<id>&...); the
// clip itself lies on the picture host under its id.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

constexpr std::string_view kVestiPictureHost = "pics.vesti.ru";

namespace {

void ExtractVesti(PageAnalysis& page, std::string_view text) {
  const std::string_view id = TextBefore(TextAfter(TextAfter(text, "AC_FL_RunContent("), "?vid="), "&");
  if (!IsDigits(id)) return;
  const std::string address = "http://" + std::string(kVestiPictureHost) + "/v/" + std::string(id) + ".flv";
  page.Add(page.Page().DocumentTitle(), {}, address);
}

}  // namespace

constexpr MarkerRow VestiPlayerRow{
    .name = "Vesti video player",
    .recognises = [](const PageAnalysis&,
                     std::string_view text) { return Contains(text, "AC_FL_RunContent"); },
    .extract = ExtractVesti};
constexpr const MarkerRow* kRows[] = {&VestiPlayerRow};
// Vesti's player page is looked at on every firing, with its own row only.
extern constexpr Service VestiService{
    .name = "Vesti",
    .label = "vesti",
    .timer = {.name = "VSTmr", .intervalMs = 2000, .runs = TimerRuns::OwnRow, .ownRow = &VestiPlayerRow},
    .rows = kRows};

}  // namespace korvane
