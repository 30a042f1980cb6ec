/*
 * Tests IniFile against real files: reads that fall back to defaults, writes that create or patch
 * a file, and the encodings it reads and keeps. Each test prepares bytes in a TestFolder with
 * WriteFileAtomic, drives one IniFile through reads and writes, and compares returned values or
 * the whole file from ReadWholeFile. One IniFile is reused while the file under it is rewritten,
 * so each read is expected to see the file as it is on disk at that moment.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/files.h"
#include "tests/support/test_folder.h"

namespace korvane {
namespace {

// Reads before any write return the defaults and create neither the file nor its missing "sub"
// folder; the first write creates both.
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
  // Names match without regard to case ("form"/"WIDTH" found "Form"/"Width"); a new file gets
  // sections in write order with LF ends, and WriteBool stores true as 1.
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
  // The write goes to the first [Form] only and rewrites "Width = 900" as "Width=1200", keeping
  // the stored spelling "Width" rather than the "width" asked for.
  ASSERT_TRUE(ini.WriteInteger("form", "width", 1200));
  // A new key goes after the section's last key line, ahead of the blank line that follows it.
  ASSERT_TRUE(ini.WriteInteger("Form", "Height", 700));
  // The break inside the value is stored as a blank, and the key lands after "junk line", which
  // counts as part of [mm].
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
  // Each text is written and read back with default 5. Blanks around the number are allowed, "$"
  // and "0x" mean hex ("$1F" is 31), and trailing junk, empty text or a value beyond 64 bits give
  // the default; 99000000000 shows values past 32 bits survive.
  for (const auto& c : cases) {
    ini.WriteString("s", "k", c.text);
    EXPECT_EQ(ini.ReadInteger("s", "k", 5), c.expected) << c.text;
  }
  // "0" reads false and any other number true ("2"); text such as "yes" is not read as true.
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

// Test bytes for UTF-16: the byte-order mark, then each code unit low byte first or high byte
// first. A character outside the BMP is already two code units in a u16string, so its surrogate
// pair passes through unchanged.
std::string Utf16(std::u16string_view text, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += littleEndian ? lo : hi;
    out += littleEndian ? hi : lo;
  }
  return out;
}
std::string Utf16Le(std::u16string_view text) { return Utf16(text, true); }
std::string Utf16Be(std::u16string_view text) { return Utf16(text, false); }

// "Скачать" and "Поиск" as Windows-1251 bytes.
const std::string kSkachat1251 = "\xD1\xEA\xE0\xF7\xE0\xF2\xFC";
const std::string kPoisk1251 = "\xCF\xEE\xE8\xF1\xEA";

// Each case rewrites the file and reads one key; nullopt means the key is missing. Matching quotes
// at both ends are removed with inner blanks kept, while a lone or one-sided quote stays. CR, LF
// and CR LF each end a line. Blanks inside brackets are dropped and text after "]" is ignored.
// UTF-16 of either order, UTF-8 with or without its mark, and Windows-1251 all come back as UTF-8.
TEST(IniFile, ReadsFilesAsTheProfileFunctionsDo) {
  struct Case {
    std::string bytes;
    const char* section;
    const char* key;
    std::optional<std::string> expected;  // nothing: the key is missing
  } cases[] = {
      {"[s]\r\nname2=\"val2\"\r\n", "s", "name2", "val2"},
      {"[s]\r\nk='v'\r\n", "s", "k", "v"},
      {"[Form]\r\nhnt=\" скачать \"\r\n", "Form", "hnt", " скачать "},
      {"[s]\r\nk = \"\" \r\n", "s", "k", ""},
      {"[s]\r\nk=\"\r\n", "s", "k", "\""},
      {"[s]\r\nk=\"abc\r\n", "s", "k", "\"abc"},
      {"[s]\r\nk=abc'\r\n", "s", "k", "abc'"},
      {"[s]\r\nk=\"abc'\r\n", "s", "k", "\"abc'"},
      {"[s]\r\nk='\"a\"'\r\n", "s", "k", "\"a\""},
      {"[s]\r\nk=\"a\"b\"\r\n", "s", "k", "a\"b"},
      {"[Form]\rWidth=900\r[mm]\rwlps=1\r", "Form", "Width", "900"},
      {"[Form]\rWidth=900\r[mm]\rwlps=1\r", "mm", "wlps", "1"},
      {"[Form]\rWidth=900\r[mm]\rwlps=1\r", "Form", "wlps", std::nullopt},
      {"[a]\r\nx=1\ny=2\rz=3", "a", "y", "2"},
      {"[a]\r\nx=1\ny=2\rz=3", "a", "z", "3"},
      {"[a]\n\r[b]\r\n\rk=1\n", "b", "k", "1"},
      {"[ x ]\nk=v\n", "x", "k", "v"},
      {"  [\tForm ] trailing\nWidth=5\n", "form", "width", "5"},
      {Utf16Le(u"[Form]\r\nhnt=Скачать\r\n"), "Form", "hnt", "Скачать"},
      {Utf16Le(u"[Form]\rhnt=\"😀 x \"\r"), "Form", "hnt", "😀 x "},
      {Utf16Be(u"[Поиск]\r\nWidth=900\r\n"), "Поиск", "Width", "900"},
      {"\xEF\xBB\xBF[Form]\nhnt=Скачать\n", "Form", "hnt", "Скачать"},
      {"[Form]\r\nhnt=" + kSkachat1251 + "\r\n", "Form", "hnt", "Скачать"},
      {"[" + kPoisk1251 + "]\r\nk=\xA8\xB8\xB9\x98\r\n", "Поиск", "k", "Ёё№\u0098"},
      {"\xEF\xBB\xBF[s]\nk=" + kPoisk1251 + "\n", "s", "k", "Поиск"},
  };
  TestFolder dir;
  const std::string path = dir / "FINI.ini";
  IniFile ini(path);
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomic(path, c.bytes));
    EXPECT_EQ(ini.ReadValue(c.section, c.key), c.expected) << c.bytes;
  }
  ASSERT_TRUE(WriteFileAtomic(path, "[s]\nk=\" 42 \"\n"));
  EXPECT_EQ(ini.ReadInteger("s", "k", 0), 42);
}

// Each case writes one value and compares the whole file: added lines take the file's first line
// end, a last line without an end gets one, UTF-16 files keep their byte order and mark, and a
// UTF-8 mark stays.
TEST(IniFile, WritesKeepEncodingBomAndLineEnds) {
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    std::string value;
    std::string after;
  } cases[] = {
      {"CR-only file, new key", "[Form]\rWidth=900\r[mm]\rwlps=1\r", "Form", "Height", "700",
       "[Form]\rWidth=900\rHeight=700\r[mm]\rwlps=1\r"},
      {"CR-only file, new section", "[Form]\rWidth=900\r", "mm", "wlps", "1",
       "[Form]\rWidth=900\r[mm]\rwlps=1\r"},
      {"last line without its end", "[a]\rx=1", "a", "y", "2", "[a]\rx=1\ry=2\r"},
      {"mixed ends stay, added lines take the first", "[a]\r\nx=1\ny=2\n", "a", "z", "3",
       "[a]\r\nx=1\ny=2\nz=3\r\n"},
      {"UTF-16LE", Utf16Le(u"[Form]\r\nWidth=900\r\n"), "mm", "vkvd", "Поиск",
       Utf16Le(u"[Form]\r\nWidth=900\r\n[mm]\r\nvkvd=Поиск\r\n")},
      {"UTF-16BE", Utf16Be(u"[Form]\r\nhnt=Скачать\r\n"), "Form", "hnt", "日本",
       Utf16Be(u"[Form]\r\nhnt=日本\r\n")},
      {"UTF-8 BOM", "\xEF\xBB\xBF[a]\nk=1\n", "a", "k", "2", "\xEF\xBB\xBF[a]\nk=2\n"},
      {"Windows-1251 holds the value", "[Form]\r\nhnt=" + kSkachat1251 + "\r\n", "Form", "cap", "Поиск €",
       "[Form]\r\nhnt=" + kSkachat1251 + "\r\ncap=" + kPoisk1251 + " \x88\r\n"},
      {"Windows-1251 cannot hold the value", "[Form]\r\nhnt=" + kSkachat1251 + "\r\n", "Form", "city",
       "Zürich", "[Form]\r\nhnt=Скачать\r\ncity=Zürich\r\n"},
      {"Windows-1251 with a UTF-8 BOM", "\xEF\xBB\xBF[s]\nk=" + kPoisk1251 + "\n", "s", "k2", "ü",
       "\xEF\xBB\xBF[s]\nk=Поиск\nk2=ü\n"},
      {"Windows-1251 that would read back as UTF-8", "[a]\nx=\xD0\x90\ny=\xFF\n", "a", "y", "z",
       "[a]\nx=Рђ\ny=z\n"},
      {"a value that is not UTF-8 is Windows-1251", "[a]\nx=Поиск\n", "a", "y", kSkachat1251,
       "[a]\nx=Поиск\ny=Скачать\n"},
  };
  // For Windows-1251 files the value is stored as Windows-1251 when every character fits;
  // otherwise the whole file becomes UTF-8. The same happens when the file would read back as
  // UTF-8 after the write. A value that is not valid UTF-8 is taken as Windows-1251.
  TestFolder dir;
  const std::string path = dir / "FINI.ini";
  IniFile ini(path);
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomic(path, c.before));
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(*ReadWholeFile(path), c.after) << c.what;
  }
}

// A name that the reader would find differently is refused: line breaks, "]" in a section, "=" in
// a key, a leading ";", or blanks at either end. No refused write creates the file.
TEST(IniFile, NamesThatWouldNotReadBackAreNotWritten) {
  TestFolder dir;
  IniFile ini(dir / "a.ini");
  for (auto [section, key] : {std::pair{"a\nb", "k"},
                              {"a]", "k"},
                              {"s", "k=1"},
                              {"s", "k\r"},
                              {"s", ";k"},
                              {" s", "k"},
                              {"s", "k "}})
    EXPECT_FALSE(ini.WriteString(section, key, "v")) << section << "/" << key;
  EXPECT_FALSE(std::filesystem::exists(dir / "a.ini"));
  // A folder where the file should be is not readable and is left alone.
  std::filesystem::create_directory(dir / "dir.ini");
  IniFile folder(dir / "dir.ini");
  EXPECT_FALSE(folder.WriteString("s", "k", "v"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "dir.ini"));
}

// The second constructor argument gives the mode of a file the write creates; an existing file
// keeps its own mode (0640 here).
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
