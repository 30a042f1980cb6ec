// VKontakte: both audio list layouts and the video player, each on its own and through the
// timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

// The service descriptor under test; its rows are found by name and its title function is called
// directly.
extern const Service VkontakteService;

namespace operate_audio {
namespace {

struct Page : testing::TestPage {
  Page() : TestPage("") {}

  // Copies the records in list order so a case can index them.
  std::vector<MediaLink> Records() const {
    std::vector<MediaLink> out;
    for (std::size_t i = 0; i < links.PageLinks.RecordCount(); ++i) out.push_back(links.PageLinks.Record(i));
    return out;
  }
};

// Set as the current page before extraction and expected as every record's PageAddress.
constexpr const char* kPage = "http://vkontakte.ru/audio.php?id=890";

// One row as the browser serialises it: play image with the call, performer, title, duration.
std::string Row(const std::string& args, const std::string& performer, const std::string& title,
                const std::string& duration = "<DIV class=duration>3:35</DIV>") {
  return "<TR><TD><IMG onclick=\"return operate(" + args +
         ");\" src=\"play.gif\"></TD>"
         "<TD class=info><B id=performer1>" +
         performer + "</B> - <SPAN id=title1>" + title + "</SPAN>" + duration + "</TD></TR>\r\n";
}

struct Expected {
  std::string title, info, address, duration;
};

struct Case {
  const char* name;
  std::string markup;
  std::vector<Expected> entries;
};

TEST(VkOperateAudio, RowsBecomeEntries) {
  const std::string rowAddress = "http://cs4567.vkontakte.ru/u890/audio/abcdef.mp3";
  const std::string direct = "http://cs12.vkontakte.ru/u5/audio/ff00.mp3";
  // In the direct case, the text after the first ',' sequence up to the next quote ends in .mp3
  // and is taken as the address unchanged. In the case without a performer element, the failed
  // search for id=performer leaves the row text as it is. The performer then starts after the '>'
  // that closes the play image and runs to the next '<', giving Lost, and the next row still gets
  // its own record.
  const std::vector<Case> cases = {
      {"server, user and hash build the media address; a linked performer gives its text",
       Row("123,4567,890,'abcdef',215", "<A href=\"/search.php?q=Artist\">Artist</A>", "Song"),
       {{"Artist", "Song", rowAddress, "3:35"}}},
      {"a quoted argument ending in .mp3 is the address itself",
       Row("'77','" + direct + "','215'", " Plain Artist ", "<A href=\"/s?q=Tune\">Tune</A>"),
       {{"Plain Artist", "Tune", direct, "3:35"}}},
      {"a row without a duration element has none",
       Row("1,2,3,'h',9", "A", "B", ""),
       {{"A", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", ""}}},
      {"each row keeps its own address when direct and built rows are mixed",
       Row("1,2,3,'h',9", "A", "B") + Row("'8','" + direct + "','1'", "C", "D"),
       {{"A", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", "3:35"}, {"C", "D", direct, "3:35"}}},
      {"a row without a performer element reads after its own next tag and keeps the next row",
       "<IMG onclick=\"return operate(1,2,3,'h',9);\">Lost<SPAN id=title1>B</SPAN>"
       "<DIV class=duration>1:00</DIV>" +
           Row("4,5,6,'k',9", "C", "D"),
       {{"Lost", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", "1:00"},
        {"C", "D", "http://cs5.vkontakte.ru/u6/audio/k.mp3", "3:35"}}},
      {"a marker at the very end still ends the loop",
       Row("1,2,3,'h',9", "A", "B") + "onclick=\"return operate",
       {{"A", "B", "http://cs2.vkontakte.ru/u3/audio/h.mp3", "3:35"},
        {"", "", "http://cs.vkontakte.ru/u/audio/.mp3", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    // Reached through the row name, which must match the descriptor's name exactly.
    testing::NamedRow(VkontakteService, "VKontakte audio list, operate rows")
        .extract(page.analysis, c.markup);
    auto records = page.Records();
    ASSERT_EQ(records.size(), c.entries.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].Title, c.entries[i].title);
      EXPECT_EQ(records[i].Info, c.entries[i].info);
      EXPECT_EQ(records[i].Address, c.entries[i].address);
      EXPECT_EQ(records[i].Duration, c.entries[i].duration);
      EXPECT_EQ(records[i].Size, "");
      EXPECT_EQ(records[i].PageAddress, kPage);
      EXPECT_EQ(records[i].AltAddress, "-");
      // Operate rows pass no kind, unlike playAudioNew rows, which pass mp3.
      EXPECT_EQ(records[i].Kind, "");
    }
  }
}

TEST(VkOperateAudio, PageIsAnalysedOnceAfterItsTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  page.texts.body = "<BODY>" + Row("123,4567,890,'abcdef',215", "Artist", "Song") +
                    Row("124,4567,890,'abc',100", "Artist", "Other") + "</BODY>";
  page.analysis.DocumentComplete(true);
  // Completion alone adds nothing: these pages are analysed only by the timer.
  EXPECT_TRUE(page.links.PageLinks.Empty());
  // At 1999 ms the 2000 ms timer interval has not yet elapsed.
  page.clock.RunUntil(1999, page.analysis);
  EXPECT_TRUE(page.links.PageLinks.Empty());
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
  // The list reports Filled once the timer's run has added the two rows.
  EXPECT_EQ(page.links.State(), LinkListState::Filled);

  // A second completion and timer run leaves the count at 2, so the same rows are not added twice.
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
}

}  // namespace
}  // namespace operate_audio

namespace play_audio_new {
namespace {

struct Page : testing::TestPage {
  Page() : TestPage("") {}
};

constexpr const char* kPage = "http://vkontakte.ru/audio?id=5";

// One row as the browser serialises it: the play link, the hidden file field, the duration,
// the performer link, " - " and the title element.
std::string Row(const std::string& field, const std::string& performer, const std::string& song) {
  // In the first case, the performer Art<I>ist</I> is cut at the first "</" to Art<I>ist and
  // stripped to Artist. The song is cut after "- <" at the first "</", given back its "<" and
  // stripped, so "Song <B>live</B> " becomes Song live.
  return "<DIV class=audio_row><A onclick=\"playAudioNew('5_1')\"><IMG src=\"play.gif\"></A>" + field +
         "<DIV class=\"duration fl_r\">3:35</DIV><DIV class=title_wrap><B>" + performer +
         "</B> - <SPAN class=title>" + song + "</SPAN></DIV></DIV>\r\n";
}

std::string Field(const std::string& file) { return "<INPUT type=hidden value=http://" + file + ",215>"; }

struct Expected {
  std::string title, info, address;
};

TEST(VkPlayAudioNew, RowsBecomeMp3Entries) {
  const std::string a = "cs1.vkontakte.ru/u5/audio/aa.mp3";
  const std::string b = "cs2.vkontakte.ru/u5/audio/bb.mp3";
  struct Case {
    const char* name;
    std::string markup;
    std::vector<Expected> entries;
  };
  // A row whose file field is empty makes the extractor stop, so no later row is read. The
  // end-marker case stops the same way, because the empty text after that marker has no file
  // field.
  const std::vector<Case> cases = {
      {"performer from its link, song stripped of its tags, file given its scheme back",
       Row(Field(a), "<A href=\"/search?q=Artist\">Art<I>ist</I></A>", "Song <B>live</B> ") +
           Row(Field(b), "<A href=\"/search?q=Other\">Other</A>", "Tune"),
       {{"Artist", "Song live", "http://" + a}, {"Other", "Tune", "http://" + b}}},
      {"a first row without a file field ends the list, later rows are not read",
       Row("", "<A href=\"/s\">X</A>", "Y") + Row(Field(a), "<A href=\"/s\">Z</A>", "W"),
       {}},
      {"a later row without a file field ends the list, earlier entries stay",
       Row(Field(a), "<A href=\"/s\">X</A>", "Y") + Row("", "<A href=\"/s\">Z</A>", "W") +
           Row(Field(b), "<A href=\"/s\">U</A>", "V"),
       {{"X", "Y", "http://" + a}}},
      {"a marker at the very end ends the loop",
       Row(Field(a), "<A href=\"/s\">X</A>", "Y") + "onclick=\"playAudioNew",
       {{"X", "Y", "http://" + a}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    // Reached through the service row of this name, the same function the descriptor registers for
    // playAudioNew markup.
    testing::NamedRow(VkontakteService, "VKontakte audio list, playAudioNew rows")
        .extract(page.analysis, c.markup);
    ASSERT_EQ(page.links.PageLinks.RecordCount(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      MediaLink r = page.links.PageLinks.Record(i);
      EXPECT_EQ(r.Title, c.entries[i].title);
      EXPECT_EQ(r.Info, c.entries[i].info);
      EXPECT_EQ(r.Address, c.entries[i].address);
      EXPECT_EQ(r.Duration, "3:35");
      EXPECT_EQ(r.Size, "");
      EXPECT_EQ(r.PageAddress, kPage);
      EXPECT_EQ(r.AltAddress, "-");
      // The extractor marks every playAudioNew record as mp3.
      EXPECT_EQ(r.Kind, "mp3");
    }
  }
}

TEST(VkPlayAudioNew, ReachedThroughTheVkontakteTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  page.texts.body =
      "<BODY>" + Row(Field("cs1.vkontakte.ru/u5/audio/aa.mp3"), "<A href=\"/s\">X</A>", "Y") + "</BODY>";
  // The row reaches the extractor only after the timer runs; completion alone does not analyse the
  // page.
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  ASSERT_EQ(page.links.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(page.links.PageLinks.Record(0).Kind, "mp3");
}

}  // namespace
}  // namespace play_audio_new

namespace video {
namespace {

struct Page : testing::TestPage {
  Page() : TestPage("") {}
};

constexpr const char* kPage = "http://vkontakte.ru/video890_123";

// The breadcrumb and the player call as they stand in the page's body.
std::string VideoPage(const std::string& args) {
  // The title is the text after the second breadcrumb separator up to the next tag; the player
  // arguments are the text after loadFlashPlayer({" up to ");".
  return "<BODY><DIV class=crumbs><A href=\"/id890\">Иван</A> » <A href=\"/video890\">Видео</A> "
         "» Морской бой</DIV><SCRIPT>loadFlashPlayer({\"" +
         args + "\"lang\":0}, {\"wmode\":\"opaque\"});</SCRIPT></BODY>";
}

std::string Args(const std::string& host, const std::string& uid, const std::string& hd,
                 const std::string& noFlv) {
  // Each numeric value ends at a comma, where hd and no_flv are cut. A uid of 0 switches the flv
  // address to assets/videos/ with vtag and vkid joined, a1b277.vk.flv.
  return "host\":\"" + host + "\",\"uid\":\"" + uid +
         "\",\"vtag\":\"a1b2\",\"vkid\":\"77\","
         "\"hd\":" +
         hd + ",\"no_flv\":" + noFlv + ",";
}

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(VkVideo, PlayerArgumentsBecomeQualityEntries) {
  const std::string t = "Морской бой";
  const std::string h = "http://media7.example/u890/video/a1b2";
  struct Case {
    const char* name;
    std::string args;
    Entries entries;
  };
  const std::vector<Case> cases = {
      {"flash video with hd 2: the flv entry, then 360 and 480",
       Args("media7.example\\/", "890", "2", "0"),
       {{t, h + ".flv"}, {t + " [360p]", h + ".360.mp4"}, {t + " [480p]", h + ".480.mp4"}}},
      {"uid 0 takes the assets address; hd 0 leaves it alone",
       Args("media7.example\\/", "0", "0", "0"),
       {{t, "http://media7.example/assets/videos/a1b277.vk.flv"}}},
      {"without flash video and hd 0 only the 240 level",
       Args("http:\\/\\/media7.example", "890", "0", "1"),
       {{t + " [240p]", h + ".240.mp4"}}},
      {"without flash video and hd 3: 240 to 720",
       Args("media7.example/", "890", "3", "1"),
       {{t + " [240p]", h + ".240.mp4"},
        {t + " [360p]", h + ".360.mp4"},
        {t + " [480p]", h + ".480.mp4"},
        {t + " [720p]", h + ".720.mp4"}}},
      {"only the low byte of hd counts",
       Args("media7.example/", "890", "257", "0"),
       {{t, h + ".flv"}, {t + " [360p]", h + ".360.mp4"}}},
      {"hd not an integer: nothing", Args("media7.example/", "890", "true", "0"), {}},
      {"no_flv not an integer: nothing", Args("media7.example/", "890", "1", "\"0\""), {}},
      {"no_flv other than 0 or 1: nothing", Args("media7.example/", "890", "1", "2"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.analysis.CurrentPageAddress = kPage;
    // Extraction goes through the service's video row, named as in the descriptor.
    testing::NamedRow(VkontakteService, "VKontakte video player").extract(page.analysis, VideoPage(c.args));
    EXPECT_EQ(page.TitlesAndAddresses(), c.entries);
    for (std::size_t i = 0; i < page.links.PageLinks.RecordCount(); ++i) {
      MediaLink r = page.links.PageLinks.Record(i);
      // Video entries carry no info, duration, size or kind; joined, the four must be empty.
      EXPECT_EQ(r.Info + r.Duration + r.Size + r.Kind, "");
      EXPECT_EQ(r.PageAddress, kPage);
      EXPECT_EQ(r.AltAddress, "-");
    }
  }
}

TEST(VkVideo, LevelsAboveTheLastRepeatIts1080Entry) {
  Page page;
  // Off so the identical 1080 entries are all kept.
  page.links.RemoveIdentical = false;
  page.analysis.CurrentPageAddress = kPage;
  testing::NamedRow(VkontakteService, "VKontakte video player")
      .extract(page.analysis, VideoPage(Args("media7.example/", "890", "6", "1")));
  auto entries = page.TitlesAndAddresses();
  ASSERT_EQ(entries.size(), 7u);
  const std::pair<std::string, std::string> top{"Морской бой [1080p]",
                                                "http://media7.example/u890/video/a1b2.1080.mp4"};
  EXPECT_EQ(entries[4], top);
  EXPECT_EQ(entries[5], top);
  EXPECT_EQ(entries[6], top);
}

TEST(VkVideo, ReachedThroughTheVkontakteTimer) {
  Page page;
  page.analysis.CurrentPageAddress = kPage;
  // hd 1 and no_flv 1 give the 240 and 360 entries.
  page.texts.body = VideoPage(Args("media7.example/", "890", "1", "1"));
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.links.PageLinks.RecordCount(), 2u);
}

// The title function keeps the page title for an address ending in .mp3; any other address takes a
// name from the body markup.
TEST(VkVideo, ReportedVideoIsNamedByTheLastCallOfTheVideo) {
  struct Case {
    const char* name;
    std::string markup, expected;
  };
  // In the first case the id 1_2 runs from video_background up to the space, and showVideo is the
  // first marker found. In the second, the id comes from the addSmall call, which is also the
  // marker; with only one call nothing is cut, so the page's first <A, Small, gives the name. The
  // last three cases fall back to the page title when the id, the marker or the link text is
  // missing.
  const std::vector<Case> cases = {
      // Page keeps the text after the next-to-last call: its first link is the one that holds
      // the last call.
      {"last of several calls",
       "<DIV id=video_background1_2 class=x></DIV>"
       "<A onclick=\"return showVideo('1_2')\" href=\"/v\"><IMG src=\"t.jpg\"></A>"
       "<A onclick=\"return showVideo('1_2')\" href=\"/v\"><B>Real</B> title</A>",
       "Real title"},
      {"one call: the page's first link",
       "<A href=\"/v\">Small</A><A onclick=\"return videoview.addSmall('3_4')\">+</A>", "Small"},
      {"no id", "<DIV onclick=\"return showVideo('1_2')\"><A>X</A></DIV>", "Page"},
      {"no call marker", "<DIV id=video_background1_2 class=x></DIV><A>X</A>", "Page"},
      {"empty link",
       "<DIV id=video_background1_2 class=x></DIV><DIV onclick=\"return showVideo('1_2')\"><A "
       "href=\"/x\"></A></DIV>",
       "Page"},
  };
  for (const auto& c : cases) {
    Page page;
    page.analysis.CurrentPageAddress = "http://vkontakte.ru/video1_2";
    page.texts.body = c.markup;
    // The .flv address sends the call to the body's markup rather than returning the page title at
    // once.
    EXPECT_EQ(VkontakteService.title(page.analysis, "http://cs1.vkontakte.ru/v.flv", "Page"), c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace video

}  // namespace korvane
