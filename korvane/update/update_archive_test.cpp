/*
 * Tests UnpackUpdate and MemberAccepted on archives built at test time with MakeZip. They cover
 * exact-name selection, the updater's new name and mode, refusal of links, escaping names and
 * oversized members, replacement of a link at the target, and a CRC failure.
 */
#include "korvane/update/update_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/files.h"
#include "korvane/update/update_test_support.h"
#include "tests/support/test_folder.h"

namespace korvane::update {
namespace {

using testing::MakeZip;
using testing::Member;

// lstat reports a link's own mode rather than its target's. A missing path gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Only the exact, case-sensitive names "update.exe" and "update.ini" are taken. The wrong-case and
// nested members are ignored.
TEST(UpdateArchive, UnpacksTheTwoMembersByExactName) {
  TestFolder dir;
  ASSERT_TRUE(MakeZip(dir / "update.zip", {{"readme.txt", "r"},
                                           {"Update.exe", "wrong case"},
                                           {"update.exe", "#!/bin/sh\necho updater\n"},
                                           {"dir/update.ini", "nested"},
                                           {"update.ini", "[u]\n"}}));
  EXPECT_EQ(UnpackUpdate(dir / "update.zip", dir.Path()), 2);
  // The updater member is written under the name "update", not its member name.
  EXPECT_EQ(ReadWholeFile(dir / "update"), "#!/bin/sh\necho updater\n");
  EXPECT_EQ(ReadWholeFile(dir / "update.ini"), "[u]\n");
  // The updater is given mode 0755 on unpacking.
  EXPECT_EQ(ModeOf(dir / "update") & 07777, 0755u);
  EXPECT_TRUE(S_ISREG(ModeOf(dir / "update")));
  EXPECT_FALSE(std::filesystem::exists(dir / "update.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir / "readme.txt"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);  // no temporary left
}

// "../update.exe" and "/update.ini" fail the exact-name match, and the "update.exe" recorded as a
// symbolic link is refused by its mode. Unpacking into sub/ and then checking the parent shows
// nothing escaped.
TEST(UpdateArchive, RefusesLinksEscapesAndOversizedMembers) {
  TestFolder dir;
  ASSERT_TRUE(MakeZip(
      dir / "a.zip",
      {{"../update.exe", "escape"}, {"/update.ini", "absolute"}, {"update.exe", "/etc/passwd", true}}));
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(UnpackUpdate(dir / "a.zip", dir / "sub/"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "update.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir / "update"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "update"));

  // The size limit is inclusive: MaxUpdateBytes passes, one byte more fails.
  EXPECT_FALSE(MemberAccepted("update.exe", MaxUpdateBytes + 1, std::nullopt));
  EXPECT_TRUE(MemberAccepted("update.exe", MaxUpdateBytes, std::nullopt));
  EXPECT_TRUE(MemberAccepted("update.ini", 1, 0));  // no type recorded
  // A recorded directory type is refused.
  EXPECT_FALSE(MemberAccepted("update.ini", 1, S_IFDIR | 0755));
}

TEST(UpdateArchive, ALinkAtTheTargetIsReplacedNotFollowed) {
  TestFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir / "victim", "keep"));
  // The link at update.ini points at victim. Writing through it would change victim, while rename
  // replaces the link itself.
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "update.ini").c_str()), 0);
  ASSERT_TRUE(MakeZip(dir / "update.zip", {{"update.exe", "x"}, {"update.ini", "new"}}));
  EXPECT_EQ(UnpackUpdate(dir / "update.zip", dir.Path()), 2);
  EXPECT_EQ(ReadWholeFile(dir / "victim"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "update.ini"));
  EXPECT_EQ(ReadWholeFile(dir / "update.ini"), "new");
}

TEST(UpdateArchive, ACorruptMemberIsNotWritten) {
  TestFolder dir;
  const std::string payload(4000, 'P');
  // The updater is stored uncompressed so its bytes can be found in the archive and altered.
  ASSERT_TRUE(MakeZip(dir / "update.zip", {{"update.exe", payload, false, 0, true}, {"update.ini", "ini"}}));
  std::string bytes = *ReadWholeFile(dir / "update.zip");
  const auto at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 100] = 'Q';  // the CRC no longer matches
  ASSERT_TRUE(WriteFileAtomic(dir / "update.zip", bytes));
  // The CRC failure drops only the updater. The companion is still written, and no partial updater
  // is left.
  EXPECT_EQ(UnpackUpdate(dir / "update.zip", dir.Path()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "update"));
  EXPECT_EQ(ReadWholeFile(dir / "update.ini"), "ini");
  // An archive that cannot be opened unpacks nothing.
  EXPECT_EQ(UnpackUpdate(dir / "missing.zip", dir.Path()), 0);
}

}  // namespace
}  // namespace korvane::update
