/*
 * Checks WalkFolder, WalkOpeningFiles, JoinPath, ClearCacheFolder and DeleteListedFile on a tree
 * rebuilt for each test. The WalkTree fixture writes seven regular files, an empty folder, a link
 * to the root that must not be entered, a link to "a" and a dangling link. Its Walk helper
 * compares each visit's name and size with the file system and returns paths relative to root_.
 * Stopping is tested through a pump that clears the running flag after a set number of calls;
 * because a pump runs at each check, the call count shows where the walk looked at the flag.
 */
#include "cachesearch/cache_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "cachesearch/entry_body.h"

#include "tests/support/test_folder.h"

namespace cachesearch {
namespace {

namespace fs = std::filesystem;

class WalkTree : public ::testing::Test {
 protected:
  korvane::TestFolder folder_;  // one per test: ctest runs tests side by side
  fs::path root_ = fs::path(folder_.Path()).parent_path();
  void SetUp() override {
    // empty/.keep gives the folder "empty" one file; "bare", made below, stays truly empty.
    for (const char* f : {"a", "b", "sub/c", "sub/d", "sub/deep/e", "other/f", "empty/.keep"}) {
      fs::create_directories((root_ / f).parent_path());
      std::ofstream(root_ / f) << f;
    }
    fs::create_directories(root_ / "bare");
    // sub/loop points back at the root, so a walk that followed folder links would never end.
    fs::create_directory_symlink(root_, root_ / "sub/loop");  // must not be followed
    // Listed before "a", so a clear removes the link while its file is still there.
    fs::create_symlink(root_ / "a", root_ / "0-link-to-a");
    // Stat through this link fails, so the walks skip it; the clear still removes it as a link.
    fs::create_symlink(root_ / "nothing", root_ / "dangling");  // cannot be read: skipped
  }

  // done receives WalkFolder's result; substr drops root_ and the separator after it.
  std::vector<std::string> Walk(const std::string& folder, const WalkControl& c, bool* done = nullptr) {
    std::vector<std::string> seen;
    bool ok = WalkFolder(folder, c, [&](const std::string& path, const ListingEntry& e) {
      EXPECT_EQ(fs::path(path).filename().string(), e.name);
      // fs::file_size follows links, so the link to "a" must report a's size.
      EXPECT_EQ(static_cast<std::uintmax_t>(e.fileSize), fs::file_size(path));
      seen.push_back(path.substr(root_.string().size() + 1));
    });
    if (done) *done = ok;
    return seen;
  }
};

TEST_F(WalkTree, VisitsEveryFileDepthFirst) {
  bool done = false;
  auto seen = Walk(root_.string(), {}, &done);
  EXPECT_TRUE(done);
  // Seven files plus the link to "a"; sub/loop and the dangling link are not visited.
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()),
            (std::set<std::string>{"a", "b", "sub/c", "sub/d", "sub/deep/e", "other/f", "empty/.keep",
                                   "0-link-to-a"}));
  // Depth first: the files under each folder come in one unbroken run.
  for (const char* dir : {"sub/", "sub/deep/", "other/"}) {
    // The positions of the paths under dir must be consecutive: last minus first plus one equals
    // their count.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (seen[i].starts_with(dir)) at.push_back(i);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.back() - at.front() + 1, at.size()) << dir;
  }
}

TEST_F(WalkTree, OpeningWalkMeetsWhatTheListingWalkMeets) {
  // A FIFO's listing type is neither regular file nor folder, so the opening walk passes it over
  // without opening it, and a blocking open cannot happen.
  ASSERT_EQ(::mkfifo((root_ / "sub/pipe").c_str(), 0600), 0);  // must neither hang nor be listed
  // A link to a folder is entered by neither walk.
  fs::create_directory_symlink(root_ / "other", root_ / "link-to-other");
  std::ofstream(root_ / "Sub-Upper") << "case";
  using Seen = std::tuple<std::string, std::string, std::int64_t, std::chrono::system_clock::time_point>;
  std::vector<Seen> listed, opened;
  EXPECT_TRUE(WalkFolder(root_.string(), {}, [&](const std::string& path, const ListingEntry& e) {
    listed.emplace_back(path, e.name, e.fileSize, e.lastWrite);
  }));
  EXPECT_TRUE(WalkOpeningFiles(root_.string(), {},
                               [&](const std::string& path, const ListingEntry& e, const SourceFile& file) {
                                 EXPECT_EQ(file.SizeAtOpen(), e.fileSize);
                                 opened.emplace_back(path, e.name, e.fileSize, e.lastWrite);
                               }));
  // Tuple equality compares order, paths, names, sizes and times at once.
  EXPECT_EQ(opened, listed);
  // The fixture's eight visits plus Sub-Upper; the FIFO and both folder links add none.
  EXPECT_EQ(listed.size(), 9u);
}

TEST_F(WalkTree, ListsEachFolderByNameIgnoringCase) {
  // Which file of a wanted size the search meets first must not depend on the file system.
  for (const char* f : {"sub/B", "sub/a", "sub/C/x", "sub/b"}) {
    fs::create_directories((root_ / f).parent_path());
    std::ofstream(root_ / f) << f;
  }
  std::vector<std::string> inSub;
  for (const auto& p : Walk(root_.string(), {}))
    if (p.starts_with("sub/") && !p.starts_with("sub/deep/")) inSub.push_back(p);
  // B and b are equal ignoring case, so bytes decide: 'B' < 'b'. In the same way the folder C
  // comes before the file c, and its file is visited as soon as the folder is met.
  EXPECT_EQ(inSub, (std::vector<std::string>{"sub/a", "sub/B", "sub/b", "sub/C/x", "sub/c", "sub/d"}));
}

TEST_F(WalkTree, TrailingSeparatorIsNotDoubled) {
  std::vector<std::string> paths;
  WalkFolder(root_.string() + "/", {},
             [&](const std::string& p, const ListingEntry&) { paths.push_back(p); });
  ASSERT_FALSE(paths.empty());
  // Walking from a path with a trailing slash must not produce "//" in any visited path.
  for (const auto& p : paths) EXPECT_EQ(p.find("//"), std::string::npos) << p;
  EXPECT_EQ(JoinPath("/x/", "f"), "/x/f");
  EXPECT_EQ(JoinPath("/x", "f"), "/x/f");
}

TEST_F(WalkTree, MissingFolderYieldsNothing) {
  bool done = false;
  // opendir fails, so the walk yields nothing yet still reports that it was not stopped.
  EXPECT_TRUE(Walk((root_ / "nowhere").string(), {}, &done).empty());
  EXPECT_TRUE(done);
}

// Without checkOnEnter the flag is checked before each entry of a folder except its first, and
// each check runs the pump once.
TEST_F(WalkTree, ClearedFlagStopsAtTheNextCheck) {
  std::atomic<bool> running{true};
  int pumps = 0;
  WalkControl c;
  c.running = &running;
  c.pump = [&] {
    if (++pumps == 3) running = false;
  };
  bool done = true;
  auto seen = Walk(root_.string(), c, &done);
  EXPECT_FALSE(done);
  EXPECT_LT(seen.size(), 8u);
  // Once a nested walk returns false, each parent returns at once, so no fourth pump happens.
  EXPECT_EQ(pumps, 3);  // the stopped inner walk ends its parents without further checks

  // A scan also checks on entering a folder: a flag cleared before the start lists nothing.
  running = false;
  // With checkOnEnter the check on entering the root already fails; with no pump, Continue only
  // reads the flag.
  c.checkOnEnter = true;
  c.pump = nullptr;
  EXPECT_TRUE(Walk(root_.string(), c, &done).empty());
  EXPECT_FALSE(done);
}

TEST_F(WalkTree, ClearDeletesFilesAndLinksAndKeepsFolders) {
  // Files elsewhere that links inside the cache point at.
  korvane::TestFolder outside;
  const fs::path target = fs::path(outside.Path()) / "kept.bin";
  std::ofstream(target) << "x";
  fs::create_directory_symlink(outside.Path(), root_ / "sub/outside");
  fs::create_symlink(target, root_ / "other/file-link");
  // 7 files, and the five links removed as links.
  EXPECT_EQ(ClearCacheFolder(root_.string(), {}), 12);
  // Folders stay, even those left empty.
  EXPECT_TRUE(fs::exists(root_ / "sub/deep"));
  EXPECT_TRUE(fs::exists(root_ / "bare"));
  for (const char* link : {"sub/loop", "sub/outside", "other/file-link", "dangling", "0-link-to-a"})
    EXPECT_FALSE(fs::is_symlink(root_ / link)) << link;
  EXPECT_TRUE(fs::exists(target));
  // Nothing is left that a walk would visit.
  EXPECT_TRUE(Walk(root_.string(), {}).empty());
}

TEST_F(WalkTree, ClearRefusesAnEmptyOrRelativeFolder) {
  // "." and "./" are relative too: the only test is whether the path starts with '/'.
  for (const char* folder : {"", ".", "sub", "./"}) EXPECT_EQ(ClearCacheFolder(folder, {}), -1) << folder;
  EXPECT_TRUE(fs::exists(root_ / "a"));
}

TEST_F(WalkTree, ClearNamesTheFilesThatStayed) {
  // Root may delete from a folder without write permission, so the kept list would be empty.
  if (::geteuid() == 0) GTEST_SKIP() << "root deletes from read-only folders";
  // Without write permission on sub/deep, unlink of e fails and e goes to kept; permission is
  // given back before the check.
  fs::permissions(root_ / "sub/deep", fs::perms::owner_write, fs::perm_options::remove);
  std::vector<std::string> kept;
  ClearCacheFolder(root_.string(), {}, &kept);
  fs::permissions(root_ / "sub/deep", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(kept, std::vector<std::string>{(root_ / "sub/deep/e").string()});
}

TEST_F(WalkTree, ClearStopsWhenTheFlagIsCleared) {
  std::atomic<bool> running{true};
  WalkControl c;
  c.running = &running;
  int deletions = 0;
  // The second check clears the flag, so the clear stops early.
  c.pump = [&] {
    if (++deletions == 2) running = false;
  };
  std::int64_t deleted = ClearCacheFolder(root_.string(), c);
  EXPECT_GT(deleted, 0);
  EXPECT_LT(deleted, 8);
  // Each deletion here removes one of the eight entries a walk visits, so the rest must still be
  // there.
  EXPECT_EQ(Walk(root_.string(), {}).size(), static_cast<std::size_t>(8 - deleted));
}

TEST_F(WalkTree, DeletingOneFileLeavesItGoneOrSaysItStays) {
  struct Case {
    const char* name;
    const char* path;
    bool gone;
  };
  const Case cases[] = {
      {"a link, not its target", "0-link-to-a", true},
      {"a file", "a", true},
      {"a file gone already", "nothing", true},
      {"a dangling link", "dangling", true},
      {"a folder", "bare", false},
  };
  for (const Case& c : cases) {
    // symlink_status looks at a link itself, so a dangling link counts as existing.
    const bool existed = fs::exists(fs::symlink_status(root_ / c.path));
    // "nothing" never existed; unlink fails with ENOENT, which counts as gone. The folder "bare"
    // cannot be unlinked and stays.
    EXPECT_EQ(DeleteListedFile((root_ / c.path).string()), c.gone) << c.name;
    EXPECT_EQ(fs::exists(fs::symlink_status(root_ / c.path)), existed && !c.gone) << c.name;
    // The link case runs before the "a" case, so a must still be there after its link went.
    if (c.path == std::string("0-link-to-a")) {
      EXPECT_TRUE(fs::exists(root_ / "a")) << c.name;
    }
  }
}

}  // namespace
}  // namespace cachesearch
