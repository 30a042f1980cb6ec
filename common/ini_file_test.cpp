#include "common/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

TEST(IniFile, MissingFileOrKeyGivesDefaultsAndFirstWriteCreatesFile) {
  TestFolder dir;
  IniFile ini(dir / "sub/FINI.ini");
  EXPECT_EQ(ini.ReadString("Form", "Width", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("Form", "Width", 840), 840);
  EXPECT_TRUE(ini.ReadBool("mm", "mmdmlb", true));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub/FINI.ini"));

  ASSERT_TRUE(ini.WriteInteger("Form", "Width", 1000));
  ASSERT_TRUE(ini.WriteBool("mm", "wlps", true));
  EXPECT_EQ(ini.ReadInteger("form", "WIDTH", 840), 1000);
  EXPECT_TRUE(ini.ReadBool("MM", "Wlps", false));
  EXPECT_EQ(*ReadWholeFile(dir / "sub/FINI.ini"), "[Form]\nWidth=1000\n[mm]\nwlps=1\n");
}

TEST(IniFile, WriteKeepsCommentsOrderLineEndsAndKeySpelling) {
  TestFolder dir;
  const std::string path = dir / "FINI.ini";
  WriteFileAtomic(path,
                  "; texts\r\n[Form]\r\nWidth = 900\r\n\r\n[mm]\r\nhomepage=http://a.test/\r\n"
                  "junk line\r\n[Form]\r\nWidth=1\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("Form", "Width", 0), 900);  // first section wins
  EXPECT_EQ(ini.ReadString("mm", "homepage", ""), "http://a.test/");
  ASSERT_TRUE(ini.WriteInteger("form", "width", 1200));
  ASSERT_TRUE(ini.WriteInteger("Form", "Height", 700));
  ASSERT_TRUE(ini.WriteString("mm", "vkvd", "Поиск\nвидео"));
  EXPECT_EQ(*ReadWholeFile(path),
            "; texts\r\n[Form]\r\nWidth=1200\r\nHeight=700\r\n\r\n[mm]\r\nhomepage=http://a.test/\r\n"
            "junk line\r\nvkvd=Поиск видео\r\n[Form]\r\nWidth=1\r\n");
}

TEST(IniFile, IntegerAndBoolParsing) {
  TestFolder dir;
  IniFile ini(dir / "a.ini");
  struct Case {
    const char* text;
    std::int64_t expected;
  } cases[] = {{"42", 42},
               {" -7 ", -7},
               {"$1F", 31},
               {"0x10", 16},
               {"12abc", 5},
               {"", 5},
               {"99999999999999999999", 5},
               {"99000000000", 99000000000LL}};
  for (const auto& c : cases) {
    ini.WriteString("s", "k", c.text);
    EXPECT_EQ(ini.ReadInteger("s", "k", 5), c.expected) << c.text;
  }
  ini.WriteString("s", "b", "0");
  EXPECT_FALSE(ini.ReadBool("s", "b", true));
  ini.WriteString("s", "b", "2");
  EXPECT_TRUE(ini.ReadBool("s", "b", false));
  ini.WriteString("s", "b", "yes");
  EXPECT_FALSE(ini.ReadBool("s", "b", false));
}

TEST(IniFile, DeleteAndListKeys) {
  TestFolder dir;
  IniFile ini(dir / "a.ini");
  ini.WriteString("s", "a", "1");
  ini.WriteString("s", "b", "2");
  ini.WriteString("t", "c", "3");
  ASSERT_TRUE(ini.DeleteKey("S", "A"));
  EXPECT_EQ(ini.ReadSection("s"), std::vector<std::string>{"b"});
  EXPECT_EQ(ini.ReadString("s", "a", "gone"), "gone");
}

TEST(IniFile, ExistingModeKeptNewModeFromCreateMode) {
  TestFolder dir;
  IniFile secret(dir / "secret.ini", 0600);
  secret.WriteString("s", "k", "v");
  struct stat st {};
  ASSERT_EQ(stat((dir / "secret.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  WriteFileAtomic(dir / "open.ini", "[s]\n");
  chmod((dir / "open.ini").c_str(), 0640);
  IniFile open(dir / "open.ini");
  open.WriteString("s", "k", "v");
  ASSERT_EQ(stat((dir / "open.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary files left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

}  // namespace
}  // namespace korvane
