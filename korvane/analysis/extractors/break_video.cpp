// Break: one entry per quality of the player's switch, or the one file the page names.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

using namespace cut;

namespace {

// The icon is added as a query to every address; without it, nothing is added and the list is not
// refreshed. The title comes from title:'...' in the source, or otherwise from the document title.
void ExtractBreak(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  const std::string_view icon = Between(source, "flashVars.icon = \"", "\"");
  std::string title(Between(source, "title:'", "'"));
  if (title.empty()) {
    const std::string documentTitle = page.Page().DocumentTitle();
    // For example, "Break Page | Break.com" gives "Break Page"; a title with no separator is used
    // whole.
    title = TextBeforeOr(documentTitle, " | ", documentTitle);
  }
  if (icon.empty()) return;

  std::string_view quality;
  std::string_view suffix;
  // The lambda reads quality and suffix by reference, so each file gets the values the loop last
  // set; before the loop both are empty.
  auto addFile = [&](std::string_view file) {
    page.Add(Concat({title, quality}), {}, Concat({file, suffix, "?", icon}));
  };

  std::string cases(Between(source, "switch (highResCheck){", "}"));
  // Without a switch, a videoPath holding a quote is rewritten as a single default case for the
  // loop. Otherwise the file is videoPath's double-quoted literal, or the sGlobalFileName
  // attribute when there is no videoPath.
  if (cases.empty()) {
    const std::string_view path = Between(source, "var videoPath = ", ";");
    if (!path.empty() && Contains(path, "'")) {
      cases = Concat({"default: videoPath = ", path, "; break }"});
    } else {
      const std::string_view file =
          !path.empty() ? Between(path, "\"", "\"") : Between(source, "sGlobalFileName=\"", "\"");
      if (!file.empty()) addFile(file);
    }
  }

  std::string_view rest = cases;
  while (Contains(rest, ":")) {
    const std::string_view expression = Between(rest, "videoPath = ", ";");
    // "HDD" is tested before "HD" because "HDD" also contains "HD".
    quality = Contains(expression, "HDD") ? " [HDD]" : Contains(expression, "HD") ? " [HD]" : "";
    suffix = Contains(expression, "'") ? Between(expression, "'", "'") : std::string_view{};
    const std::string_view variable = TextBeforeOr(expression, " ", expression);
    // The file is the variable's single-quoted value in the source, for example
    // sGlobalFileNameHDD='..._hdd'.
    const std::string_view file = Between(source, Concat({variable, "='"}), "'");
    if (!file.empty()) addFile(file);
    // Moving past the expression just read leaves the next case, so the loop ends once no ":"
    // remains.
    rest = TextAfterOr(rest, "videoPath = ", {});
  }
  page.MarkAndRefresh();
}

}  // namespace

extern constexpr Service BreakService{.name = "Break", .label = "break", .walk = ExtractBreak};

}  // namespace korvane
