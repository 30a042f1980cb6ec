// Facebook: up to three qualities of the video a window was opened for.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

using namespace cut;

namespace {

void ExtractFacebook(PageAnalysis& page) {
  // Only the window started for a video address, and only once.
  if (!page.FacebookVideoStart) return;
  page.FacebookVideoStart = false;

  struct Quality {
    std::string_view key, label;
  };
  constexpr Quality qualities[] = {
      {"\"highqual_src", " [HQ]"}, {"\"lowqual_src", " [SQ]"}, {"\"video_src", ""}};

  std::string source = page.Page().DocumentSource();
  std::string title;
  for (int pass = 0; pass < 3; ++pass) {
    if (title.empty()) {
      const std::string documentTitle = page.Page().DocumentTitle();
      const std::string_view afterColon = TextAfterOr(documentTitle, ":", documentTitle);
      title = TextAfterOr(afterColon, " - ", afterColon);
      if (title.empty()) return;
    }
    const Quality* chosen = nullptr;
    for (const auto& q : qualities)
      if (Contains(source, q.key)) {
        chosen = &q;
        break;
      }
    if (!chosen) return;
    // The next pass looks for its key after the address found in this one.
    source = Concat({"http", TextAfterOr(TextAfterOr(source, chosen->key, {}), "http", {})});
    const std::string_view raw = TextBeforeOr(source, "\"", {});
    if (raw.empty()) return;
    const std::string address = UnescapeU00(raw);
    page.Add(Concat({title, chosen->label}), {}, address, {}, UnknownSize);
    page.Seed(address);
  }
}

}  // namespace

extern constexpr Service FacebookService{
    .name = "Facebook",
    .label = "facebook",
    .timer = {.name = "FBookTmr", .intervalMs = 1000, .runs = TimerRuns::Walk},
    .onComplete = OnComplete::StartTimer,
    .walk = ExtractFacebook};

}  // namespace korvane
