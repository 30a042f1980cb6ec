/*
 * Exercises ProbeCache only through its public calls, then checks the stored lines, Find results
 * and LinkStore fields. The cases cover exact-key lookup where the newest line wins, the 1000/500
 * bound applied after each single insert or once per batch but never by Seed, and Seed skipping a
 * line already stored. They also cover the refusal of lines that would split into more fields, and
 * Lookup splitting a store into restored and unprobed records.
 */
#include "korvane/links/probe_cache.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ProbeCache, FindTakesTheNewestLineOfAnAddressByWholePrefix) {
  ProbeCache cache;
  cache.InsertFront(ProbeCacheLine("http://a.test/x", "-", "10", "flv"));
  cache.InsertFront(ProbeCacheLine("http://a.test/xy", "-", "20", "mp4"));
  cache.InsertFront(ProbeCacheLine("http://a.test/x", "-", "30", "mp3"));
  ASSERT_NE(cache.Find("http://a.test/x"), nullptr);
  EXPECT_EQ(*cache.Find("http://a.test/x"), ProbeCacheLine("http://a.test/x", "-", "30", "mp3"));
  EXPECT_EQ(*cache.Find("http://a.test/xy"), ProbeCacheLine("http://a.test/xy", "-", "20", "mp4"));
  EXPECT_EQ(cache.Find("http://a.test/"), nullptr);  // a prefix of an address is not its key
  EXPECT_EQ(cache.Lines().front(), ProbeCacheLine("http://a.test/x", "-", "30", "mp3"));
}

TEST(ProbeCache, BoundKeepsTheNewest500OncePast1000) {
  ProbeCache cache;
  for (int i = 0; i < 1000; ++i)
    cache.InsertFront(ProbeCacheLine("http://a.test/" + std::to_string(i), "-", "1", ""));
  EXPECT_EQ(cache.Lines().size(), 1000u);
  // Exactly 1000 lines do not trigger the cut, but the 1001st does, leaving addresses 501 to 1000
  // and dropping 0 to 500.
  cache.InsertFront(ProbeCacheLine("http://a.test/1000", "-", "1", ""));
  ASSERT_EQ(cache.Lines().size(), 500u);
  EXPECT_NE(cache.Find("http://a.test/1000"), nullptr);
  EXPECT_NE(cache.Find("http://a.test/501"), nullptr);
  EXPECT_EQ(cache.Find("http://a.test/500"), nullptr);
  EXPECT_EQ(cache.Find("http://a.test/0"), nullptr);
  // The index still points at the right lines after the cut and further inserts.
  cache.InsertFront(ProbeCacheLine("http://a.test/501", "-", "2", "mp4"));
  // A second line for 501 now sits above its old one, and Find must pick the new one. The line for
  // 700, shifted by both the cut and this insert, must still be reached by newest_ minus its
  // number.
  EXPECT_EQ(*cache.Find("http://a.test/501"), ProbeCacheLine("http://a.test/501", "-", "2", "mp4"));
  EXPECT_EQ(*cache.Find("http://a.test/700"), ProbeCacheLine("http://a.test/700", "-", "1", ""));
}

TEST(ProbeCache, ABatchIsCutOnceAfterAllItsLinesAndSeedsNeverCut) {
  ProbeCache cache;
  for (int i = 0; i < 998; ++i)
    cache.InsertFront(ProbeCacheLine("http://a.test/" + std::to_string(i), "-", "1", ""));
  // 998 plus three reaches 1001 only after the whole batch, so the single cut at the end keeps all
  // three b.test lines, with b.test/3 newest at the front.
  cache.InsertFront(std::vector<std::string>{ProbeCacheLine("http://b.test/1", "-", "1", ""),
                                             ProbeCacheLine("http://b.test/2", "-", "1", ""),
                                             ProbeCacheLine("http://b.test/3", "-", "1", "")});
  ASSERT_EQ(cache.Lines().size(), 500u);
  EXPECT_EQ(cache.Lines().front(), ProbeCacheLine("http://b.test/3", "-", "1", ""));

  ProbeCache seeded;
  for (int i = 0; i < 1001; ++i) seeded.Seed("http://s.test/" + std::to_string(i));
  EXPECT_EQ(seeded.Lines().size(), 1001u);
}

TEST(ProbeCache, SeedInsertsOnlyALineNotYetThere) {
  ProbeCache cache;
  cache.Seed("http://v.test/1");
  cache.Seed("http://v.test/1");
  ASSERT_EQ(cache.Lines().size(), 1u);
  // Seed's defaults give "-" as final address, UnknownSize as size and an empty kind after the
  // last separator.
  EXPECT_EQ(cache.Lines()[0], "http://v.test/1@@#$%^&*(-@@#$%^&*(99000000000@@#$%^&*(");
  cache.Seed("http://v.test/1", UnknownSize, "flv");  // another kind: another line
  EXPECT_EQ(cache.Lines().size(), 2u);
  cache.InsertFront("x");
  // Seed compares against every line of the address, not just the top, so the seeded line now
  // below "x" is still found.
  cache.Seed("http://v.test/1");  // still there below the top: not inserted again
  EXPECT_EQ(cache.Lines().size(), 3u);
}

TEST(ProbeCache, LinesThatWouldSplitAreNeverKept) {
  const std::string sep(FieldSeparator);
  const std::string genuine = "http://genuine.test/song.mp3";
  ProbeCache cache;
  // Each seed here would make a line with extra separators or a line break, so Seed stores none of
  // them.
  cache.Seed(genuine + sep + "-" + sep + "666" + sep + "exe");
  cache.Seed(genuine + "\r\n");
  cache.Seed(genuine, "1" + sep + "2");
  cache.Seed(genuine, UnknownSize, "flv\n");
  // As a probe batch remembers them: an address or a redirect holding the separator or a break.
  cache.InsertFront(
      std::vector<std::string>{ProbeCacheLine(genuine + sep + "x", "-", "666", "exe"),
                               ProbeCacheLine(genuine, "http://b.test/" + sep + "9", "9", "exe"),
                               ProbeCacheLine(genuine, "http://b.test/\n", "9", "exe")});
  EXPECT_TRUE(cache.Lines().empty());
  EXPECT_EQ(cache.Find(genuine), nullptr);

  LinkStore store;
  store.Append({"Song", "", genuine, "", "", "p", "-", ""});
  // With nothing cached, the one record comes back unprobed as eight lines, one per field, and its
  // Kind stays empty.
  EXPECT_EQ(cache.Lookup(store).size(), 8u);
  EXPECT_EQ(store.Field(0, LinkField::Kind), "");
}

TEST(ProbeCache, AnAddressHoldingTheSeparatorNeverGetsAnotherAddressResult) {
  const std::string sep(FieldSeparator);
  const std::string genuine = "http://g.test/s.mp3";
  ProbeCache cache;
  cache.InsertFront(ProbeCacheLine(genuine, "-", "1", "mp3"));
  // Found by fuzzing: these matched the genuine line by its prefix and took its size and kind.
  for (const std::string& poisoned : {genuine + sep + "-", genuine + sep, genuine + sep + "-" + sep + "1"}) {
    // Find turns away any address holding the separator before it searches, even though each of
    // these starts with the cached address.
    EXPECT_EQ(cache.Find(poisoned), nullptr) << poisoned;
    LinkStore store;
    store.Append({"T", "", poisoned, "", "", "p", "-", ""});
    EXPECT_EQ(cache.Lookup(store).size(), 8u) << poisoned;
    EXPECT_EQ(store.Field(0, LinkField::Size), "") << poisoned;
  }
  ASSERT_NE(cache.Find(genuine), nullptr);
}

TEST(ProbeCache, LookupRestoresCachedRecordsAndListsTheRestWithPositions) {
  LinkStore store;
  for (int i = 0; i < 4; ++i)
    store.Append({"T" + std::to_string(i), "", "http://a.test/" + std::to_string(i), "", "", "p", "-", ""});
  ProbeCache cache;
  cache.InsertFront(ProbeCacheLine("http://a.test/1", "http://b.test/1", "1234", "flv"));
  cache.Seed("http://a.test/3");

  // Records 1 and 3 are cached, while 0 and 2 come back as two blocks of eight lines, 16 in all.
  std::vector<std::string> unprobed = cache.Lookup(store);
  EXPECT_EQ(store.Field(1, LinkField::Size), "1234");
  EXPECT_EQ(store.Field(1, LinkField::Kind), "flv");
  EXPECT_EQ(store.Field(1, LinkField::Address), "http://a.test/1");  // the address is not changed
  EXPECT_EQ(store.Field(3, LinkField::Size), "99000000000");
  EXPECT_EQ(store.Field(0, LinkField::Size), "");
  ASSERT_EQ(unprobed.size(), 16u);
  EXPECT_EQ(unprobed[FieldLine(0, LinkField::Address)], "http://a.test/0");
  EXPECT_EQ(unprobed[FieldLine(0, LinkField::Size)], "0");
  EXPECT_EQ(unprobed[FieldLine(1, LinkField::Address)], "http://a.test/2");
  // The second block is record 2's, and its Size line holds the store position 2, not a size.
  EXPECT_EQ(unprobed[FieldLine(1, LinkField::Size)], "2");
  EXPECT_EQ(unprobed[FieldLine(1, LinkField::Title)], "T2");
}

}  // namespace
}  // namespace korvane
