// Tvigle: the page names a task document with the video's files in up to three qualities.
#include "korvane/analysis/extractors/secondary_document.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane {

using namespace cut;

namespace {

// Requested by the walk below, read by its reader further on.
extern const SecondaryDocument TvigleVideoTask;

void RequestTvigle(PageAnalysis& page) {
  const std::string markup = page.Page().BodyMarkup();
  const std::string_view channel = Between(markup, "cnl_id = '", "'");
  const std::string_view object = Between(markup, "obj_id = '", "'");
  if (channel.empty() || object.empty()) return;
  RequestSecondaryDocument(
      page, TvigleVideoTask,
      Concat({"http://", TvigleWebHost, "/xml/single.php?obj=", object, "&cnl=", channel}));
}

void ReadTvigleDocument(PageAnalysis& page, std::string_view text) {
  // Text that is not the awaited task document is ignored. Otherwise entries go high, normal, low,
  // each only when its attribute is non-empty, and all are titled from the name attribute.
  if (!IsAwaitedDocument(page, text, "<video_task ")) return;
  const std::string_view title = AttributeValue(text, "name");
  if (const auto high = AttributeValue(text, "bigmp4"); !high.empty())
    page.Add(Concat({title, " [HQ]"}), {}, high);
  if (const auto file = AttributeValue(text, "file"); !file.empty()) page.Add(title, {}, file);
  if (const auto low = AttributeValue(text, "low_file"); !low.empty())
    page.Add(Concat({title, "[SQ]"}), {}, low);
  // Runs even when no file attribute was found.
  page.MarkAndRefresh();
}

constexpr SecondaryDocument TvigleVideoTask{
    .name = "Tvigle video task", .reportedTag = 8, .read = ReadTvigleDocument};

constexpr const SecondaryDocument* kDocuments[] = {&TvigleVideoTask};

}  // namespace

extern constexpr Service TvigleService{
    .name = "Tvigle", .label = "tvigle", .walk = RequestTvigle, .documents = kDocuments};

}  // namespace korvane
