#include "korvane/rules/settings_choices.h"

#include <gtest/gtest.h>

#include <string>

#include "common/files.h"
#include "common/ini_file.h"
#include "tests/support/test_folder.h"

namespace korvane::rules {
namespace {

class Settings : public ::testing::Test {
 protected:
  std::string Key(const char* section, const char* key) { return ini.ReadString(section, key, "<none>"); }
  TestFolder dir;
  IniFile ini{dir / "FINI.ini"};
};

// storedVideo is the display form in the file. It differs from the returned video page where
// navigation and display forms differ, as for tags 2 and 4.
TEST_F(Settings, ChooserStoresDisplayFormAndGivesNavigationForm) {
  const struct {
    int tag;
    const char* home;
    const char* video;
    const char* audio;
    const char* storedVideo;
  } cases[] = {
      {0, "http://www.youtube.com", "http://youtube.com", "http://www.weborama.ru", "http://youtube.com"},
      {1, "http://www.facebook.com", "http://facebook.com",
       "http://soundcloud.com/tracks/search?q=", "http://facebook.com"},
      {2, "http://my.mail.ru", "http://video.mail.ru/", "http://my.mail.ru/my/audio-top",
       "http://my.mail.ru/video"},
      {3, "http://www.yandex.ru", "http://video.yandex.ru", "http://music.yandex.ru",
       "http://video.yandex.ru"},
      {4, "http://www.vkontakte.ru", "http://vkontakte.ru/gsearch.php?section=video",
       "http://vkontakte.ru/gsearch.php?section=audio", "http://vkontakte.ru/video/find.php"},
      {5, "http://www.twitter.com", "http://www.twitvid.com",
       "http://soundcloud.com/tracks/search?q=", "http://www.twitvid.com"},
      {6, "http://www.youtube.com", "http://www.youtube.com", "http://www.weborama.ru",
       "http://www.youtube.com"},
  };
  for (const auto& c : cases) {
    const SearchPages pages = ChooseService(ini, c.tag);
    EXPECT_EQ(pages, (SearchPages{c.home, c.video, c.audio})) << c.tag;
    EXPECT_EQ(Key("vkmlFm", "ms"), std::to_string(c.tag));
    EXPECT_EQ(Key("mm", "vkvd"), c.storedVideo) << c.tag;
    EXPECT_EQ(ReadSearchPages(ini), pages);
  }
  // The loop ends on tag 6, so the stored audio page is the default service's.
  EXPECT_EQ(Key("mm", "vkad"), "http://www.weborama.ru");
}

TEST_F(Settings, StoredChoiceOutsideTheButtonsChecksTheDefault) {
  // Only 0 to 6 keep their value; 7, 9 and -1 all check the default, 6.
  for (auto [stored, checked] : {std::pair{0, 0}, {4, 4}, {6, 6}, {9, 6}, {-1, 6}, {7, 6}})
    EXPECT_EQ(CheckedServiceTag(stored), checked) << stored;
  // An empty file reads as tag 0, a real button, not the default.
  EXPECT_EQ(CheckedServiceTag(ini), 0);  // nothing stored
  ASSERT_TRUE(WriteFileAtomic(ini.Path(), "[vkmlFm]\nms=9\n"));
  EXPECT_EQ(CheckedServiceTag(ini), 6);
  // A value that is not a number also reads as 0, so button 0 is checked rather than the default.
  ASSERT_TRUE(WriteFileAtomic(ini.Path(), "[vkmlFm]\nms=abc\n"));
  EXPECT_EQ(CheckedServiceTag(ini), 0);
}

// With nothing stored, the pages read are these defaults, in navigation form.
TEST_F(Settings, DefaultsAreVkontaktesPages) {
  EXPECT_EQ(ReadSearchPages(ini),
            (SearchPages{"http://vkontakte.ru", "http://vkontakte.ru/gsearch.php?section=video",
                         "http://vkontakte.ru/gsearch.php?section=audio"}));
}

TEST_F(Settings, OkTakesFieldsLongerThanFourCharactersAndRewritesAllThree) {
  // The fields are typed in display form. ApplySettings converts them to navigation form, so they
  // equal current, while the file keeps the display form.
  const SearchPages current = ReadSearchPages(ini);
  // Unchanged fields (display form) rewrite the same values.
  SearchPages pages = ApplySettings(ini, current, "http://vkontakte.ru", "http://vkontakte.ru/video/find.php",
                                    "http://vkontakte.ru/audio/find.php");
  EXPECT_EQ(pages, current);
  EXPECT_EQ(Key("mm", "homepage"), "http://vkontakte.ru");
  EXPECT_EQ(Key("mm", "vkvd"), "http://vkontakte.ru/video/find.php");
  EXPECT_EQ(Key("mm", "vkad"), "http://vkontakte.ru/audio/find.php");

  // Four characters or fewer after trimming keep the page; the taken text is not trimmed.
  pages = ApplySettings(ini, current, "  abcd \t", " ya.ru", "яндекс");
  EXPECT_EQ(pages, (SearchPages{current.home, " ya.ru", "яндекс"}));
  EXPECT_EQ(Key("mm", "homepage"), "http://vkontakte.ru");
  // The returned page keeps its leading blank, but reading the INI back drops it.
  EXPECT_EQ(Key("mm", "vkvd"), "ya.ru");  // INI values lose their outer blanks
  // "абвг" is eight bytes but only four characters, so the audio page stays. Empty fields keep the
  // home and video pages.
  pages = ApplySettings(ini, pages, "", "", "абвг");
  EXPECT_EQ(pages, (SearchPages{current.home, " ya.ru", "яндекс"}));
}

}  // namespace
}  // namespace korvane::rules
