/*
 * Checks that MediaTitle follows the title rule of the current page's service, using a temporary
 * state folder that holds a cashN.ini entry for track 123. For vk video the title is the link text
 * of the video named by the page address. For Yandex Music the track-id is looked up in that file,
 * with the page title as the fallback. Yandex Video and YouTube cut the site part off the title,
 * and other pages get the plain title.
 */
#include "korvane/analysis/extractors/media_title.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/extractors/yandex_tracks.h"
#include "korvane/links/media_link.h"

namespace korvane {
namespace {

using testing::TestPage;

TEST(MediaTitle, ByTheServiceOfTheCurrentPage) {
  // The process id keeps parallel runs from sharing a folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("korvane-media-title-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Section 123 holds the fields A, B and 7; the known-track case expects "A - B" from the first
  // two.
  ASSERT_TRUE(WriteFileAtomic(
      (folder / "cashN.ini").string(),
      "[123]\nid=A" + std::string(FieldSeparator) + "B" + std::string(FieldSeparator) + "7\n"));

  struct Case {
    const char* name;
    std::string page, title, body, address, expected;
  };
  const std::string vkBody =
      "<DIV id=video_background5_6 class=bg></DIV><DIV onclick=\"return Video.show(event, '5_6')\">"
      "<A href=\"/video5_6\">Кино</A></DIV>";
  const std::vector<Case> cases = {
      {"vk audio", "http://vkontakte.ru/audio", "Аудио", vkBody, "http://cs1.vkontakte.ru/a.mp3", "Аудио"},
      {"vk video", "http://vkontakte.ru/video5_6", "Видео", vkBody, "http://cs1.vkontakte.ru/v.flv", "Кино"},
      {"yandex music known track", "http://music.yandex.ru/#!/track/123", "Яндекс.Музыка", "",
       "http://storage.music.yandex.ru/get/a.mp3?track-id=123&x=1", "A - B"},
      {"yandex music unknown track", "http://music.yandex.ru/", "Яндекс.Музыка", "",
       "http://storage.music.yandex.ru/get/a.mp3?track-id=999&x=1", "Яндекс.Музыка"},
      {"yandex music without id", "http://music.yandex.ru/", "Яндекс.Музыка", "",
       "http://storage.music.yandex.ru/get/a.mp3", "Яндекс.Музыка"},
      {"yandex video", "http://video.yandex.ru/users/x/view/1", "Закат \xE2\x80\x94 Яндекс.Видео", "",
       "http://v.example/1.flv", "Закат"},
      {"youtube", "http://www.youtube.com/watch?v=x", "YouTube - Song", "", "http://v.example/1.flv", "Song"},
      {"other", "http://example.com/", "Page", "", "http://v.example/1.flv", "Page"},
  };
  for (const auto& c : cases) {
    TestPage p(c.page);
    p.analysis.StateFolder = folder.string() + "/";
    p.texts.title = c.title;
    p.texts.body = c.body;
    EXPECT_EQ(MediaTitle(p.analysis, c.address), c.expected) << c.name;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvane
