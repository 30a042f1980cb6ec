/*
 * Checks the scan's filter tests, its kind lists and whole scans over a small tree built for each
 * test and over a stored Chromium cache. PassesFilter is run against a table of cases placed
 * around a cutoff one hour before the reference, and around a 1024000-byte limit. The ScanTree
 * fixture writes four files: an FLV-headed clip, an ID3-headed song under d/, plain text and an
 * empty file. Its Scan helper fills in folder and reference before each ScanCache call. Later
 * tests swap the signature list to see a file skipped and a type name cut.
 */
#include "cachesearch/cache_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Reference and ageSeconds stay fixed, so every case is measured against cutoff = now - 3600 s;
// the half-second rows show that a file fails the age test only a whole second past the cutoff.
TEST(PassesFilter, AgeAndSizeBoundaries) {
  const Clock::time_point now = Clock::now();
  CacheFilter f;
  f.reference = now;
  f.ageSeconds = 3600;
  const Clock::time_point cutoff = now - seconds(3600);
  const struct {
    const char* name;
    int ageMode, sizeMode;
    std::int64_t limit, size;
    Clock::time_point t;
    bool want;
  } cases[] = {
      {"0.5 s before the cutoff passes not-earlier-than", 1, 0, 0, 5, cutoff - milliseconds(500), true},
      {"1.5 s before the cutoff fails it", 1, 0, 0, 5, cutoff - milliseconds(1500), false},
      {"exactly one second before fails it", 1, 0, 0, 5, cutoff - seconds(1), false},
      {"newer passes not-earlier-than", 1, 0, 0, 5, now, true},
      {"0.5 s after the cutoff passes not-later-than", -1, 0, 0, 5, cutoff + milliseconds(500), true},
      {"1.5 s after fails not-later-than", -1, 0, 0, 5, cutoff + milliseconds(1500), false},
      {"older passes not-later-than", -1, 0, 0, 5, cutoff - seconds(100000), true},
      {"any time", 0, 0, 0, 5, cutoff - seconds(100000000), true},
      {"at most, exactly the limit", 0, -1, 1024000, 1024000, now, true},
      {"at most, one over", 0, -1, 1024000, 1024001, now, false},
      {"at least, exactly the limit", 0, 1, 1024000, 1024000, now, true},
      {"at least, one under", 0, 1, 1024000, 1023999, now, false},
      {"at least, past 2 GiB", 0, 1, 2147483648LL, 5000000000LL, now, true},
      {"at most, past 2 GiB", 0, -1, 1024000, 5000000000LL, now, false},
      {"any size", 0, 0, 1024000, 0, now, true},
  };
  // One filter is reused for all cases: each case overwrites only the two modes and the limit, and
  // its name is printed when it fails.
  for (const auto& c : cases) {
    f.ageMode = c.ageMode;
    f.sizeMode = c.sizeMode;
    f.sizeLimit = c.limit;
    EXPECT_EQ(PassesFilter(c.size, c.t, f), c.want) << c.name;
  }
  // The "any time" filter's huge age does not overflow anything.
  f.ageMode = 0;
  // With ageMode 0 the age test does not apply, so even this ageSeconds must leave a one-byte file
  // passing.
  f.ageSeconds = 2147483647000000LL;
  f.sizeMode = 0;
  EXPECT_TRUE(PassesFilter(1, now, f));
}

// The kind box has entries 0..4; -1 stands for any index outside them and must give entry 2's
// media list.
TEST(KindsForIndex, KindBoxEntries) {
  EXPECT_EQ(KindsForIndex(0), "mp3;");
  EXPECT_EQ(KindsForIndex(2), "mp4;flv;mpg;avi;wma;wmv;mov;mp3;");
  EXPECT_EQ(KindsForIndex(-1), KindsForIndex(2));
  EXPECT_EQ(KindsForIndex(3), "jpg;png;gif;bmp;ico;cur;swf;");
  EXPECT_EQ(KindsForIndex(4), "*");
  EXPECT_TRUE(KindListed("", "*"));
  EXPECT_FALSE(KindListed("", "mp3;"));
  EXPECT_TRUE(KindListed("swf", KindsForIndex(3)));
  // KindListed looks for the type followed by ";", so "mp;" is not found inside "mp3;".
  EXPECT_FALSE(KindListed("mp", "mp3;"));  // a prefix of a listed kind is not that kind
}

class ScanTree : public ::testing::Test {
 protected:
  korvane::TestFolder folder_;  // one per test: ctest runs tests side by side
  // The tree is built in the parent folder of the test folder's path, and every scan walks that
  // folder.
  fs::path root_ = fs::path(folder_.Path()).parent_path();
  // The last line's type name is longer than kMaxTypeLength (6), which LongTypeNamesAreCut relies
  // on.
  SignatureList sgn_ = {"464C56_flv", "494433_mp3", "x8x66747970_mp4", "GGGG_toolongname"};
  void SetUp() override {
    fs::create_directories(root_ / "d");
    // The clip is 4 header bytes plus 2000, so 2004 bytes, the size KindListsAndRows expects; the
    // song has 104 bytes.
    std::ofstream(root_ / "clip", std::ios::binary) << "FLV\x01" << std::string(2000, 'v');
    std::ofstream(root_ / "d/song", std::ios::binary) << "ID3\x03" << std::string(100, 's');
    std::ofstream(root_ / "d/text", std::ios::binary) << "plain words";
    std::ofstream(root_ / "empty", std::ios::binary);
  }
  // The filter is taken by value, so setting folder and reference here leaves the caller's copy
  // unchanged; rows are keyed by file name.
  std::map<std::string, CacheEntry> Scan(CacheFilter f) {
    f.folder = root_.string();
    f.reference = Clock::now();
    std::map<std::string, CacheEntry> rows;
    // The empty WalkControl has no running flag, so the scan can never be stopped and must return
    // true.
    EXPECT_TRUE(ScanCache(f, sgn_, {}, [&](CacheEntry e) { rows[e.name] = e; }));
    return rows;
  }
};

TEST_F(ScanTree, KindListsAndRows) {
  CacheFilter f;
  f.kinds = "*";
  auto all = Scan(f);
  ASSERT_EQ(all.size(), 4u);  // unknown and empty files too
  EXPECT_EQ(all["text"].type, "");
  EXPECT_EQ(all["clip"].type, "flv");
  // For a plain file the body is the whole file, so the row's size equals the file's 2004 bytes.
  EXPECT_EQ(all["clip"].size, 2004);
  EXPECT_EQ(all["clip"].path, (root_ / "clip").string());
  EXPECT_EQ(all["song"].path, (root_ / "d/song").string());

  // Entry 2's list holds flv and mp3 but no empty type, so the text and empty files drop out.
  f.kinds = KindsForIndex(2);
  auto media = Scan(f);
  EXPECT_EQ(media.size(), 2u);
  EXPECT_TRUE(media.count("clip") && media.count("song"));

  // At least 1000 bytes on top of the media list: the 2004-byte clip passes, the 104-byte song
  // does not.
  f.sizeMode = 1;
  f.sizeLimit = 1000;
  EXPECT_EQ(Scan(f).size(), 1u);
}

TEST_F(ScanTree, UnreadableFileAndMalformedSignatureAreSkipped) {
  CacheFilter f;
  f.kinds = "*";
  CacheEntry e;
  // A listing for a file that was never created: MakeCacheEntry cannot read it and returns false.
  ListingEntry gone{"gone", 10, Clock::now()};
  EXPECT_FALSE(MakeCacheEntry((root_ / "gone").string(), gone, f, sgn_, e));
  // A malformed line that the plain text reaches skips that file alone.
  sgn_ = {"464C56_flv", "x1ax_bad"};
  // Scan still expects ScanCache to return true: the malformed line skips a file and does not stop
  // the walk.
  auto rows = Scan(f);
  EXPECT_TRUE(rows.count("clip"));
  EXPECT_FALSE(rows.count("text"));
}

TEST_F(ScanTree, LongTypeNamesAreCut) {
  std::ofstream(root_ / "g", std::ios::binary) << "GGGG";
  sgn_ = {"47474747_toolongname"};
  CacheFilter f;
  // The default kinds "*" lists g, and its type name is cut to its first kMaxTypeLength
  // characters.
  EXPECT_EQ(Scan(f)["g"].type, "toolon");
}

// A real Chromium cache: the rows show the bodies' types and sizes, not the entry files'.
TEST(ScanCache, RealChromiumEntries) {
  CacheFilter f;
  // The fixture and the signature list are read from the source tree, not from the build folder.
  f.folder = std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/caches/chromium";
  f.reference = Clock::now();
  f.kinds = KindsForIndex(2);
  SignatureList sgn = *LoadSignatureList(std::string(KORVANE_SOURCE_DIR) + "/data/sgn.txt");
  std::multiset<std::int64_t> sizes;
  // A multiset keeps two bodies of the same size as two entries.
  ScanCache(f, sgn, {}, [&](CacheEntry e) { sizes.insert(e.size); });
  // flv, mp3, the two-range mp3 and the ranged mp4; not the gif, not the header-only "_0".
  EXPECT_EQ(sizes, (std::multiset<std::int64_t>{2514, 3013, 5024, 6014}));
}

}  // namespace
}  // namespace cachesearch
