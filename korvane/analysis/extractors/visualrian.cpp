// VisualRian: the video's playlist address, turned into its file address.
#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/page_analysis.h"
#include "korvane/analysis/service.h"

namespace korvane {

using namespace cut;

namespace {

void ExtractVisualRian(PageAnalysis& page) {
  const std::string source = page.Page().DocumentSource();
  const std::string_view playlist = Between(source, "value=\"file=", "xml%");
  if (playlist.empty()) return;
  std::string address = UrlDecode(playlist) + "xml";
  address = ReplaceAll(address, "%26", "&");
  address = ReplaceAll(address, "playlistsingle", "file");
  page.Add(page.Page().DocumentTitle(), {}, address, {}, UnknownSize);
  // The seed carries the kind flv.
  page.Seed(address, UnknownSize, "flv");
  page.MarkAndRefresh();
}

}  // namespace

extern constexpr Service VisualRianService{
    .name = "VisualRian", .label = "visualrian", .walk = ExtractVisualRian};

}  // namespace korvane
