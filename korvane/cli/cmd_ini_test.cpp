// korvane-cli ini, run as a user runs it: a copy of the program in a fresh folder, the INI files
// beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "korvane/cli/cli_test_folder.h"
#include "tests/support/run_program.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

using Result = testing::RunResult;

class IniCommand : public CliFolderTest {
 protected:
  // Every call runs the copied program with "ini" as the first word.
  Result Ini(std::vector<std::string> args) { return Cli("ini", std::move(args)); }
};

// "Скачать" in Windows-1251.
const std::string kSkachat1251 = "\xD1\xEA\xE0\xF7\xE0\xF2\xFC";

TEST_F(IniCommand, PrintsTheValueAsTheProgramsReadIt) {
  // Notepad's "Unicode": UTF-16LE with BOM, CR LF.
  const std::u16string text = u"[Form]\r\nhnt=\" скачать \"\r\n";
  // A byte order mark, then each UTF-16 unit as low byte then high byte, which gives UTF-16LE.
  std::string utf16 = "\xFF\xFE";
  for (char16_t u : text) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  Write("FINI.ini", utf16);
  // Bare CR line ends, with the value in the single-byte encoding above.
  Write("old.ini", "[mm]\rcap=" + kSkachat1251 + "\r");

  // Section and key are matched regardless of case. The value's quotes are dropped and the spaces
  // inside them kept.
  Result r = Ini({"FINI.ini", "form", "HNT"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, " скачать \n");
  r = Ini({"old.ini", "mm", "cap"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "Скачать\n");

  // Both a key missing from its section and a key asked for in the wrong section exit 1 and print
  // nothing.
  r = Ini({"old.ini", "mm", "width"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Ini({"old.ini", "Form", "cap"}).rc, 1);
}

TEST_F(IniCommand, SetWritesAsTheProgramsWrite) {
  // The write keeps the file's CR line ends and the position of the key it replaces.
  Write("cr.ini", "[Form]\rWidth=900\r[mm]\rwlps=1\r");
  Result r = Ini({"cr.ini", "Form", "Width", "--set", "1000"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Read("cr.ini"), "[Form]\rWidth=1000\r[mm]\rwlps=1\r");

  // A character Windows-1251 cannot hold makes the whole file UTF-8.
  Write("old.ini", "[mm]\r\ncap=" + kSkachat1251 + "\r\n");
  // The "--set=VALUE" form works like "--set VALUE".
  EXPECT_EQ(Ini({"old.ini", "mm", "city", "--set=Zürich"}).rc, 0);
  EXPECT_EQ(Read("old.ini"), "[mm]\r\ncap=Скачать\r\ncity=Zürich\r\n");
  r = Ini({"old.ini", "mm", "city"});
  EXPECT_EQ(r.out, "Zürich\n");

  // The first write creates the file (and its folder).
  EXPECT_EQ(Ini({"new/FINI.ini", "Form", "translate", "--set", "0"}).rc, 0);
  EXPECT_EQ(Read("new/FINI.ini"), "[Form]\ntranslate=0\n");
}

TEST_F(IniCommand, BadUsageAndUnreadableFilesExitTwo) {
  Write("a.ini", "[s]\nk=v\n");
  fs::create_directory(dir / "folder.ini");
  // In order: too few words, too many, --set without a value, an unknown option, a missing file
  // read, a folder read and written, "=" in a key, "]" in a section, and a line break in a key.
  const std::vector<std::vector<std::string>> cases = {
      {"a.ini", "s"},
      {"a.ini", "s", "k", "extra"},
      {"a.ini", "s", "k", "--set"},
      {"a.ini", "s", "k", "--unknown", "1"},
      {"missing.ini", "s", "k"},
      {"folder.ini", "s", "k"},
      {"folder.ini", "s", "k", "--set", "v"},
      {"a.ini", "s", "k=1", "--set", "v"},
      {"a.ini", "s]", "k", "--set", "v"},
      {"a.ini", "s", "line\nbreak", "--set", "v"},
  };
  for (const auto& args : cases) {
    const Result r = Ini(args);
    EXPECT_EQ(r.rc, 2) << args[0] << " " << args[1] << " " << args.size();
    EXPECT_NE(r.err, "");
  }
  // No failed case changes a.ini or creates missing.ini.
  EXPECT_EQ(Read("a.ini"), "[s]\nk=v\n");
  EXPECT_FALSE(fs::exists(dir / "missing.ini"));
}

TEST_F(IniCommand, AFailedWriteExitsThree) {
  Write("plain.txt", "not a folder");
  // A plain file stands where the folder should be, so the write fails and exits 3.
  const Result r = Ini({"plain.txt/FINI.ini", "s", "k", "--set", "v"});
  EXPECT_EQ(r.rc, 3);
  EXPECT_NE(r.err, "");
}

}  // namespace
}  // namespace korvane
