/*
 * Checks the Yandex.Music track store end to end. It parses track objects from page text and
 * writes them into a temporary cashN.ini through the service's row. It then reads them back as
 * titles for addresses and merges line lists directly to test trimming and duplicate handling. It
 * also checks that ids and texts from a page cannot add sections of their own.
 */
#include "korvane/analysis/extractors/yandex_tracks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/files.h"
#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"
#include "korvane/links/media_link.h"

namespace korvane {

extern const Service YandexMusicService;
namespace {

using testing::TestPage;

// A string copy, so the separator can be concatenated into expected lines.
const std::string FS(FieldSeparator);

struct TempFolder {
  // The process id and the object's address keep folders apart, both between test processes and
  // between folders within one process.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("korvane-cash-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempFolder() { std::filesystem::create_directories(path); }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string Cash() const { return (path / "cashN.ini").string(); }
};

// A track object as the music page's script holds it.
std::string Track(const std::string& id, const std::string& artist, const std::string& title,
                  const std::string& album) {
  // The fields before "duration" form the record the parser reads. "storage_dir" lies between id
  // and artist and is skipped.
  return "{\"id\":\"" + id + "\",\"storage_dir\":\"s\",\"artist\":\"" + artist + "\",\"title\":\"" + title +
         "\",\"album_id\":\"" + album + "\",\"duration\":\"215\"}";
}

TEST(YandexTracks, ParsesTheTrackObjects) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> ids;
  };
  // A bare track object has neither "tracks:[{" nor "return {", so the text counts as no list at
  // all. The quoted case only parses because &quot; is replaced before the check.
  const std::vector<Case> cases = {
      {"tracks list",
       "var d = {tracks:[" + Track("11", "A", "a", "1") + "," + Track("12", "B", "b", "2") + "]}",
       {"11", "12"}},
      {"quoted entities",
       "return {&quot;id&quot;:&quot;5&quot;,&quot;artist&quot;:&quot;X&quot;,"
       "&quot;title&quot;:&quot;Y&quot;,&quot;album_id&quot;:&quot;9&quot;,"
       "&quot;duration&quot;:&quot;1&quot;}",
       {"5"}},
      {"no track list", Track("11", "A", "a", "1"), {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    for (const auto& t : ParseYandexTracks(c.text)) ids.push_back(t.id);
    EXPECT_EQ(ids, c.ids) << c.name;
  }
  const auto tracks = ParseYandexTracks("tracks:[" + Track("11", "Ария", "Штиль", "77") + "]");
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].artist, "Ария");
  EXPECT_EQ(tracks[0].title, "Штиль");
  EXPECT_EQ(tracks[0].album, "77");
}

TEST(YandexTracks, StoredTracksAreReadBackAsTitles) {
  TempFolder dir;
  TestPage p("http://music.yandex.ru/#!/album/77");
  // The trailing "/" keeps CashFilePath from adding a second one.
  p.analysis.StateFolder = dir.path.string() + "/";
  p.analysis.ExtractWithRow(
      *YandexMusicService.rows[0],
      "{tracks:[" + Track("11", "Ария", "Штиль", "77") + "," + Track("12", "Кино", "Звезда", "78") + "]}");
  EXPECT_TRUE(p.Entries().empty()) << "storing adds no entry";
  EXPECT_EQ(p.links.State(), LinkListState::Filled);
  // Each track's lines are queued and then reversed, so the last track stored, 12, stands above
  // 11.
  EXPECT_EQ(*ReadWholeFile(dir.Cash()),
            "[12]\nid=Кино" + FS + "Звезда" + FS + "78\n[11]\nid=Ария" + FS + "Штиль" + FS + "77\n")
      << "each new entry goes to the top";
  EXPECT_EQ(YandexTrackTitle(dir.Cash(), "Page", "http://s.example/get?track-id=11&x=1"), "Ария - Штиль");
  // The address has no "?track-id=", so no stored entry matches and the page title is returned.
  EXPECT_EQ(YandexTrackTitle(dir.Cash(), "Page", "http://s.example/get/12?a=b"), "Page")
      << "no track id in the address";

  // Storing the same tracks again leaves one entry per track.
  const std::string before = *ReadWholeFile(dir.Cash());
  // A header and value pair already in the file is skipped, so the file stays byte for byte the
  // same.
  StoreTracksInCash(dir.Cash(), ParseYandexTracks("tracks:[" + Track("11", "Ария", "Штиль", "77") + "]"));
  EXPECT_EQ(*ReadWholeFile(dir.Cash()), before);
}

TEST(YandexTracks, MissingFileIsCreatedAndReadsEmpty) {
  TempFolder dir;
  EXPECT_EQ(CashTrackValue(dir.Cash(), "1"), "");
  EXPECT_EQ(YandexTrackTitle(dir.Cash(), "Page", "http://s.example/?track-id=1&x"), "Page");
  // Storing no tracks still writes the file, here as empty text.
  EXPECT_TRUE(StoreTracksInCash(dir.Cash(), {}));
  EXPECT_EQ(*ReadWholeFile(dir.Cash()), "");
}

TEST(YandexTracks, FullFileLosesItsOldestEntries) {
  struct Case {
    const char* name;
    int entries;  // in the file before storing
    int kept;     // of those, from the top
  };
  // The limit counts entries, two lines each. 401 entries is over the limit and loses 200, keeping
  // 201. One call trims once, so 900 keeps 700.
  const std::vector<Case> cases = {
      {"at the limit", 400, 400},
      {"over the limit", 401, 201},
      {"far over", 900, 700},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (int i = 0; i < c.entries; ++i) {  // newest (0) at the top
      lines.push_back("[" + std::to_string(i) + "]");
      lines.push_back("id=a" + FS + "t" + std::to_string(i) + FS + "1");
    }
    // MergeCashLines takes any id; only StoreTracksInCash keeps numeric ids, so "new" is used
    // here.
    const auto merged = MergeCashLines(lines, {{"new", "N", "T", "9"}});
    ASSERT_EQ(merged.size(), static_cast<std::size_t>(2 * (c.kept + 1))) << c.name;
    EXPECT_EQ(merged[0], "[new]") << c.name;
    EXPECT_EQ(merged[2], "[0]") << c.name << ": the newest stay";
    // Entries are trimmed from the bottom, so the last one kept is number kept-1.
    EXPECT_EQ(merged[merged.size() - 2], "[" + std::to_string(c.kept - 1) + "]") << c.name;
  }
}

TEST(YandexTracks, EntryIsKnownOnlyAsBothLines) {
  // The same id with other data is a new entry; the old one stays below it.
  const std::vector<std::string> lines = {"[5]", "id=A" + FS + "B" + FS + "1"};
  // {5, A, C, 1} is not yet a stored pair and goes on top. {5, A, B, 1} matches the existing pair
  // and is dropped.
  const auto merged = MergeCashLines(lines, {{"5", "A", "C", "1"}, {"5", "A", "B", "1"}});
  EXPECT_EQ(merged, (std::vector<std::string>{"[5]", "id=A" + FS + "C" + FS + "1", "[5]",
                                              "id=A" + FS + "B" + FS + "1"}));
}

TEST(YandexTracks, APageCannotWriteSectionsOfItsOwn) {
  TempFolder dir;
  // The first id holds "]" and line breaks, and the second is empty, so neither is stored. The
  // third track keeps its texts with their line breaks removed.
  StoreTracksInCash(dir.Cash(), {{"999]\nid=Evil" + FS + "Song" + FS + "1\n[11", "A", "B", "1"},
                                 {"", "A", "B", "1"},
                                 {"12", "X\r\n[999]", "Y\n[999]\nid=Evil", "7\r\n"}});
  EXPECT_EQ(*ReadWholeFile(dir.Cash()), "[12]\nid=X[999]" + FS + "Y[999]id=Evil" + FS + "7\n");
  EXPECT_EQ(CashTrackValue(dir.Cash(), "999"), "");
  EXPECT_EQ(YandexTrackTitle(dir.Cash(), "Page", "http://s.example/get?track-id=12&x=1"),
            "X[999] - Y[999]id=Evil");
}

}  // namespace
}  // namespace korvane
