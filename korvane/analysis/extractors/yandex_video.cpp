// Yandex.Video: nothing to extract; reported media are named by the page title before its
// site suffix.
#include <string>
#include <string_view>

#include "common/text.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern constexpr Service YandexVideoService{
    .name = "Yandex.Video",
    .label = "video.yandex",
    .title = [](PageAnalysis&, std::string_view, const std::string& pageTitle) {
      return std::string(TextBefore(pageTitle, " \xE2\x80\x94 "));  // an em dash between blanks
    }};

}  // namespace korvane
