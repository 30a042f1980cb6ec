// Titles for reported media, by the service of the page the user is looking at.
#include "korvane/analysis/extractors/media_title.h"

#include "korvane/analysis/extractors/cut_text.h"
#include "korvane/analysis/extractors/yandex_tracks.h"
#include "korvane/analysis/page_analysis.h"

namespace korvane {

using namespace cut;

std::string VkVideoTitle(std::string_view page, std::string_view pageTitle) {
  std::string_view id = Between(page, "<DIV id=video_background", " ");
  if (id.empty()) id = Between(page, "onclick=\"return videoview.addSmall('", "'");
  if (id.empty()) return std::string(pageTitle);

  std::string_view marker;
  for (std::string_view m :
       {"\"return showVideo('", "\"return Video.show(event, '", "\"return videoview.addSmall('"})
    if (Contains(page, m)) {
      marker = m;
      break;
    }
  if (marker.empty()) return std::string(pageTitle);

  // Keep only the last call for this video: its link carries the title.
  const std::string call = Concat({marker, id});
  for (;;) {
    const std::string_view next = TextAfterOr(page, call, {});
    if (!Contains(next, call)) break;
    page = next;
  }
  const std::string link = Concat({"<A ", Between(page, "<A ", "</A"), "</A>"});
  std::string name = StripTags(link);
  return name.empty() ? std::string(pageTitle) : name;
}

std::string MediaTitle(PageAnalysis& page, std::string_view address) {
  const std::string pageTitle = page.Page().DocumentTitle();
  const std::string& current = page.CurrentPageAddress;
  if (SiteMatches("vkontakte", current)) {
    if (address.ends_with(".mp3")) return pageTitle;
    return VkVideoTitle(page.Page().BodyMarkup(), pageTitle);
  }
  if (SiteMatches("music.yandex", current)) return YandexTrackTitle(CashFilePath(page), pageTitle, address);
  if (SiteMatches("video.yandex", current))
    return std::string(TextBefore(pageTitle, " \xE2\x80\x94 "));  // an em dash between blanks
  if (SiteMatches("youtube", current)) return std::string(TextAfter(pageTitle, "YouTube - "));
  return pageTitle;
}

}  // namespace korvane
