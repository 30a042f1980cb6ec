/*
 * Feeds Weborama's row extractor frame text made of album rows and list rows, and compares the
 * entries it adds. The same page is reused across cases and cleared each time. A second test goes
 * the timed way: the page completes, the clock runs, and the frame source is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service WeboramaService;

namespace {
using testing::Fields;
using testing::TestPage;

// Album rows: the title cell holds "Artist:" and the song link, the time in a span after it.
std::string AlbumSong(const std::string& id, const std::string& titleCell, const std::string& link,
                      const std::string& after) {
  // The id stands in play(["id", 1]), where the extractor takes it after [". The title cell ends
  // at "<a", the link text runs from /"> to "</a", and the time span follows in a later cell.
  return "<tr id=\"songList_albumSong_" + id + "\" onclick='play([\"" + id + "\", 1])'><td class=\"title\">" +
         titleCell + "<a href=\"/song/" + id + "/\">" + link + "</a></td><td>" + after + "</td></tr>\r\n";
}
// List rows: the artist in a cell of its own before the song link.
std::string ListSong(const std::string& id, const std::string& artist, const std::string& link,
                     const std::string& after) {
  // There is no "title" cell, so the name head comes from the link text. If that holds no colon,
  // the "artist" span is tried. For example, "Band:" plus "Track%20Name" gives "Band - Track
  // Name".
  return "<div id=\"songList_" + id + "\" class=\"song\" onclick='play([\"" + id +
         "\"])'><span class=\"artist\">" + artist + "</span><a href=\"/song/" + id + "/\">" + link + "</a>" +
         after + "</div>\r\n";
}
// The first two characters of the id name the folder: "ab12345" gives ".../audio/ab/ab12345".
std::string Audio(const std::string& id) {
  return "http://audio.weborama.ru/audio/" + id.substr(0, 2) + "/" + id;
}

TEST(Weborama, SongRows) {
  TestPage page;
  // Every Weborama entry has an empty song field, "-" and "mp3" beside its name, address and
  // duration.
  auto mp3 = [&](const std::string& name, const std::string& id, const std::string& duration) {
    return page.Row(name, Audio(id), duration, "", "-", "mp3");
  };
  struct Case {
    const char* name;
    std::string frames;
    std::vector<Fields> entries;
  };
  // If any album marker is present, the extractor walks album rows only. A span whose class is
  // neither "time" nor "length" gives no duration, and a row with an empty name is passed over.
  const std::vector<Case> cases = {
      {"album rows: artist cell, song link and time",
       AlbumSong("ab12345", "Artist:", "Song", "<span class=\"time\">3:45</span>") +
           AlbumSong("cd678", "Artist:", "Other", "<span class=\"time\">12:05</span>"),
       {mp3("Artist - Song", "ab12345", "3:45"), mp3("Artist - Other", "cd678", "12:05")}},
      {"encoded UTF-8 name; a span that is no time gives no duration",
       AlbumSong("ef1", "%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0:", "%D0%9F%D0%B5%D1%81%D0%BD%D1%8F+1",
                 "<span class=\"plays\">12:00</span>"),
       {mp3("Группа - Песня 1", "ef1", "")}},
      {"bytes that are no UTF-8 come out as question marks",
       AlbumSong("ef2", "Artist:", "Bad%FFname", ""),
       {mp3("Artist - Bad?name", "ef2", "")}},
      {"list rows: the artist cell when the link holds no colon",
       ListSong("gh42", "Band:", "Track%20Name", "<span class=\"length\">4:10</span>"),
       {mp3("Band - Track Name", "gh42", "4:10")}},
      {"list row without an artist: the link alone",
       ListSong("ij7", "", "Solo", ""),
       {mp3("Solo", "ij7", "")}},
      {"a row with no name is passed over",
       ListSong("kl1", "Band:", "Named", "") + ListSong("kl2", "", "", ""),
       {mp3("Band - Named", "kl1", "")}},
      {"album rows present: list rows of the same text are not walked",
       ListSong("gh42", "Band:", "Listed", "") + AlbumSong("ab12345", "Artist:", "Song", ""),
       {mp3("Artist - Song", "ab12345", "")}},
      {"no row marker", "<div id=\"songs\"><a href=\"/song/1/\">x</a></div>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.links.Clear();
    // This call goes straight to the extractor, so neither the recognises test nor the timer is
    // involved.
    WeboramaService.rows[0]->extract(page.analysis, c.frames);
    EXPECT_EQ(page.Rows(), c.entries);
  }
}

// DocumentComplete starts the 1000 ms timer, and RunUntilIdle fires it. The body holds no rows, so
// the entry can only come from the frames text the timer reads.
TEST(Weborama, FramesReadASecondAfterTheWeboramaPageCompletes) {
  TestPage page("http://www.weborama.ru/album/12");
  page.texts.body = "<FRAMESET><FRAME src=\"/list.html\"></FRAMESET>";
  page.texts.frames = AlbumSong("ab12345", "Artist:", "Song", "<span class=\"time\">3:45</span>");
  page.analysis.DocumentComplete(true);
  page.clock.RunUntilIdle(page.analysis);
  EXPECT_EQ(page.Rows(),
            std::vector<Fields>{page.Row("Artist - Song", Audio("ab12345"), "3:45", "", "-", "mp3")});
}

}  // namespace
}  // namespace korvane
