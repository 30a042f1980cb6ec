/*
 * Tests which sizes are wanted from a row list, that FindBySize takes only the first file met of
 * each size, and that it matches body sizes in real cache fixtures.
 */
#include "cachesearch/find_by_size.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

namespace fs = std::filesystem;
// Short name for the separator that ends every wanted key.
const std::string S = FieldSeparator;

TEST(WantedSizesOf, FocusedRowOrEveryDistinctKnownSize) {
  const std::vector<SaveRow> rows = {
      {"a", "", "100", "flv"}, {"b", "", UnknownSize, "flv"}, {"c", "", "100", "mp3"}, {"d", "", "0", ""},
      {"e", "", "", ""},       {"f", "", "200", "mp4"},
  };
  // "100" appears twice in the rows but is wanted once; the unknown, "0" and "" sizes are left
  // out.
  EXPECT_EQ(WantedSizesOf(rows, -1), (std::vector<std::string>{"100" + S, "200" + S}));
  EXPECT_EQ(WantedSizesOf(rows, 5), (std::vector<std::string>{"200" + S}));
  EXPECT_TRUE(WantedSizesOf(rows, 1).empty());  // focused link of unknown size: nothing wanted
  EXPECT_TRUE(WantedSizesOf(rows, 9).empty());
}

TEST(FindBySize, FirstFileOfEachSizeInWalkOrder) {
  korvane::TestFolder folder;
  // Files are created in the parent of the test folder's path, which serves as the walk root.
  fs::path root = fs::path(folder.Path()).parent_path();
  fs::create_directories(root / "sub");
  std::ofstream(root / "sub/x", std::ios::binary) << std::string(100, 'x');
  std::ofstream(root / "y", std::ios::binary) << std::string(100, 'y');
  std::ofstream(root / "z", std::ios::binary) << std::string(7, 'z');
  std::vector<std::string> wanted = {"100" + S, "7" + S, "55" + S};
  std::vector<std::string> order;
  // Records the walk's own order of the two 100-byte files, so the test does not depend on the
  // file system's ordering.
  WalkFolder(root.string(), {}, [&](const std::string& p, const ListingEntry&) {
    if (!p.ends_with("/z")) order.push_back(p);
  });
  auto found = FindBySize(root.string(), wanted, {});
  ASSERT_EQ(found.size(), 2u);
  // Results follow walk order, so the 100-byte entry may be either element; whichever has size
  // "100" must be the first one walked.
  EXPECT_EQ(SplitFound(found[0]).size == "100" ? SplitFound(found[0]).path : SplitFound(found[1]).path,
            order.front());  // the first 100-byte file met wins; the other stays unfound
  // The 7-byte file satisfies "7", and no file has 55 bytes, so only that key remains.
  EXPECT_EQ(wanted, (std::vector<std::string>{"55" + S}));
}

TEST(FindBySize, MatchesTheBodySizeOfRealEntries) {
  // The fixture entries are matched by BodyOf sizes; finding all three empties wanted.
  const std::string folder = std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/caches";
  std::vector<std::string> wanted = {"3013" + S, "5024" + S, "913" + S};
  auto found = FindBySize(folder, wanted, {});
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(wanted.empty());
}

}  // namespace
}  // namespace cachesearch
