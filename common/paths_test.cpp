/*
 * Tests the folder rules with hand-built Environment values and real folders in a TestFolder, plus
 * small checks of the file-size, line-reading and time-stamp helpers. The runtime-folder test
 * changes modes and links on disk to show which folders are refused.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/time_stamp.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

TEST(Paths, XdgFoldersWithFallbacks) {
  // Fields in order: config, data, cache, home, runtime. A slash is added only when missing, so
  // "/x/data/" stays as it is.
  Environment set{"/x/config", "/x/data/", "/x/cache", "/home/u", std::nullopt};
  EXPECT_EQ(ConfigFolder(set), "/x/config/Halvenor/Korvane/");
  EXPECT_EQ(DataFolder(set), "/x/data/Halvenor/Korvane/");
  EXPECT_EQ(CacheHome(set), "/x/cache/");
  EXPECT_EQ(EngineCacheFolder(set), "/x/cache/Halvenor/Korvane/QtWebEngine/Korvane/");

  // Unset, empty or relative values fall back to the home folder.
  Environment unset{std::nullopt, "", "relative", "/home/u", std::nullopt};
  EXPECT_EQ(ConfigFolder(unset), "/home/u/.config/Halvenor/Korvane/");
  EXPECT_EQ(DataFolder(unset), "/home/u/.local/share/Halvenor/Korvane/");
  EXPECT_EQ(CacheHome(unset), "/home/u/.cache/");
}

TEST(Paths, ProgramFolderIsTheTestBinarysFolder) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // The test binary must sit in a folder ending exactly in "/tests/", whose 7 characters end the
  // string.
  EXPECT_EQ(folder.find("/tests/") + 7, folder.size());
}

TEST(Paths, StateFolderIsProgramFolderWhenWritableElseDataFolder) {
  TestFolder dir;
  // Home and the data folder point into the test folder, so the fallback data folder is created
  // there.
  Environment env{std::nullopt, dir / "data", std::nullopt, dir.Path(), std::nullopt};
  EXPECT_EQ(StateFolder(dir.Path(), env), dir.Path());
  std::string noSlash = dir.Path().substr(0, dir.Path().size() - 1);
  EXPECT_EQ(StateFolder(noSlash, env), dir.Path());

  // A folder this user cannot write to (here: one that does not exist, which holds for root too).
  EXPECT_EQ(StateFolder(dir / "missing/", env), dir / "data/Halvenor/Korvane/");
  struct stat st {};
  EXPECT_EQ(stat((dir / "data/Halvenor/Korvane").c_str(), &st), 0);
}

TEST(Paths, RuntimeFolderIsOnlyEverAFolderOthersCannotEnter) {
  TestFolder dir;
  Environment env;
  env.home = dir.Path();
  env.xdgCacheHome = dir / "cache";
  const std::string own = dir / "cache/Halvenor/Korvane/run/";
  const std::string runtime = dir / "runtime";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);

  env.xdgRuntimeDir = runtime;
  EXPECT_EQ(RuntimeFolder(env), runtime + "/");

  // Unset, relative, or open to others: a 0700 folder of our own under the cache folder.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("run"),
                                           std::optional<std::string>(dir.Path())}) {
    env.xdgRuntimeDir = value;
    EXPECT_EQ(RuntimeFolder(env), own) << value.value_or("(unset)");
    struct stat st {};
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }

  // Our folder opened to others, or replaced by a link to a private folder, is not used.
  env.xdgRuntimeDir.reset();
  ASSERT_EQ(chmod(own.c_str(), 0755), 0);
  // An existing run/ with mode 0755 is refused, not repaired. A link to a private folder is
  // refused as well, because lstat sees the link itself.
  EXPECT_EQ(RuntimeFolder(env), "");
  ASSERT_EQ(rmdir(own.c_str()), 0);
  ASSERT_EQ(symlink(runtime.c_str(), (dir / "cache/Halvenor/Korvane/run").c_str()), 0);
  EXPECT_EQ(RuntimeFolder(env), "");

  // Another user's folder is never private to us.
  EXPECT_TRUE(IsPrivateFolder(runtime, geteuid()));
  // Any other uid fails the owner check, even on a 0700 folder.
  EXPECT_FALSE(IsPrivateFolder(runtime, geteuid() + 1));
}

TEST(Files, FileSizeOrDefault) {
  TestFolder dir;
  WriteFileAtomic(dir / "f", std::string(1234, 'x'));
  EXPECT_EQ(FileSizeOrDefault(dir / "f", -1), 1234);
  EXPECT_EQ(FileSizeOrDefault(dir / "none", -1), -1);
  WriteFileAtomic(dir / "empty", "");
  EXPECT_EQ(FileSizeOrDefault(dir / "empty", -1), 0);
}

TEST(Files, ReadLinesTakesEveryLineEnd) {
  TestFolder dir;
  WriteFileAtomic(dir / "t", "a\r\nb\nc\rd\r\n\r\ne");
  // CR LF, LF and lone CR each end one line. Two CR LF in a row give an empty line, and a last
  // line without an end is still returned.
  EXPECT_EQ(*ReadLines(dir / "t"), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_FALSE(ReadLines(dir / "none"));
}

TEST(TimeStamp, CountsFromTheLastDayOf1899) {
  std::tm t{};
  t.tm_year = -1;  // 1899
  t.tm_mon = 11;
  t.tm_mday = 30;
  EXPECT_EQ(DayNumber(t), 0);
  EXPECT_EQ(SecondsStamp(t), 0);
  // tm_year counts from 1900, so -1 above is 1899. Here day 36526 plus 12 * 3600 + 30 = 43230
  // seconds gives the stamp 36526 * 86400 + 43230.
  t.tm_year = 100;  // 2000-01-01 12:00:30, day 36526
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_sec = 30;
  EXPECT_EQ(DayNumber(t), 36526);
  EXPECT_EQ(SecondsStamp(t), 36526LL * 86400 + 12 * 3600 + 30);
}

}  // namespace
}  // namespace korvane
