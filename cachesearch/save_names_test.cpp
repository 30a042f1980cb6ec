/*
 * Pins the naming rules with fixed rows and paths. The hardest part is the byte limit: in these
 * cases a name with its extension never exceeds 255 bytes, and a cut keeps the extension and whole
 * UTF-8 characters.
 */
#include "cachesearch/save_names.h"

#include <gtest/gtest.h>

namespace cachesearch {
namespace {

// Found entries are built as size, S, path, the form KorvaneSeveralFiles splits.
const std::string S = FieldSeparator;

TEST(FileExtension, LastDotOfTheName) {
  EXPECT_EQ(FileExtension("/x/clip.FLV"), ".FLV");
  EXPECT_EQ(FileExtension("/x.d/clip"), "");
  EXPECT_EQ(FileExtension("a.tar.gz"), ".gz");
}

TEST(KorvaneNames, OneFile) {
  const std::vector<SaveRow> rows = {
      {"Other", "", "500", "mp3"},
      {"Clip: part 1", "Artist", "300", "flv"},
      {"Second of that size", "", "300", "mp4"},
      {"No kind", "", "700", "-"},
  };
  auto p = KorvaneOneFile("300", rows);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->fileName, "Clip part 1 - Artist");
  EXPECT_EQ(p->filter, "FLV Files|*.flv");
  EXPECT_EQ(p->ext, ".flv");
  // Kind "-" is no extension, so the catch-all filter and an empty ext.
  auto none = KorvaneOneFile("700", rows);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->filter, "*.*|*.*");
  EXPECT_EQ(none->ext, "");
  EXPECT_FALSE(KorvaneOneFile("1", rows));

  EXPECT_EQ(KorvaneChosenName("/home/u/clip.FLV", ".flv"), "/home/u/clip.FLV");
  EXPECT_EQ(KorvaneChosenName("/home/u/clip", ".flv"), "/home/u/clip.flv");
  // A different extension is kept, and the expected one is appended after it.
  EXPECT_EQ(KorvaneChosenName("/home/u/clip.mp4", ".flv"), "/home/u/clip.mp4.flv");
  EXPECT_EQ(KorvaneChosenName("/home/u/clip", ""), "/home/u/clip");
}

TEST(KorvaneNames, SeveralFilesOneCopyPerRowOfTheSize) {
  const std::vector<SaveRow> rows = {{"A", "", "300", "flv"}, {"B", "x", "300", "flv"}, {"C", "", "9", ""}};
  // The folder ends in a slash here but not in the Vantrel plan; both give single-slash targets.
  auto plan = KorvaneSeveralFiles({"300" + S + "/c/f1", "9" + S + "/c/f2"}, rows, "/out/");
  // Rows A and B share size 300, so /c/f1 is copied twice and counted twice: 300 + 300 + 9 = 609.
  EXPECT_EQ(plan.sources, (std::vector<std::string>{"/c/f1", "/c/f1", "/c/f2"}));
  EXPECT_EQ(plan.targets, (std::vector<std::string>{"/out/A.flv", "/out/B - x.flv", "/out/C"}));
  EXPECT_EQ(plan.total, 609);
}

TEST(VantrelNames, OneAndSeveralFiles) {
  EXPECT_EQ(VantrelFilter("flv"), "FLV Files|*.flv");
  EXPECT_EQ(VantrelFilter(""), "");
  EXPECT_EQ(VantrelChosenName("/u/clip", "flv"), "/u/clip.flv");
  EXPECT_EQ(VantrelChosenName("/u/clip.FLV", "flv"), "/u/clip.FLV");
  EXPECT_EQ(VantrelChosenName("/u/clip", ""), "/u/clip");

  auto plan = VantrelSeveralFiles({{"/c/a/0123_0", "mp3", 10},
                                   {"/c/b/song.MP3", "mp3", 20},
                                   {"/c/b/clip.dat", "flv", 30},
                                   {"/c/b/notype.bin", "", 40},
                                   {"/c/z/0123_0", "mp3", 50}},
                                  "/out");
  // The two 0123_0 sources get the same target; this plan does not number them.
  EXPECT_EQ(plan.targets, (std::vector<std::string>{"/out/0123_0.mp3", "/out/song.MP3", "/out/clip.flv",
                                                    "/out/notype.bin", "/out/0123_0.mp3"}));
  EXPECT_EQ(plan.total, 150);
}

TEST(KorvaneNames, KindAndTitleMakeASoundName) {
  const std::vector<SaveRow> rows = {
      {"", "", "1", "flv"},                     // empty title: the pane shows it, a file needs a name
      {"..", "", "2", "mp3"},                   // would name the parent folder
      {"a/b", "", "3", "../x"},                 // a kind that is no extension
      {"Line\nbreak", "", "4", "mp 4"},         // spaces in a kind
      {std::string(300, 'x'), "", "5", "flv"},  // cut before the extension
  };
  auto plan = KorvaneSeveralFiles(
      {"1" + S + "/c/1", "2" + S + "/c/2", "3" + S + "/c/3", "4" + S + "/c/4", "5" + S + "/c/5"}, rows,
      "/out");
  // Kind "../x" has a dot and a slash, so it adds no extension, and title "a/b" loses its slash;
  // the 300-byte title is cut to 251 so that ".flv" ends at 255 bytes.
  EXPECT_EQ(plan.targets,
            (std::vector<std::string>{"/out/Unknown.flv", "/out/Unknown.mp3", "/out/ab", "/out/Linebreak",
                                      "/out/" + std::string(251, 'x') + ".flv"}));
  auto one = KorvaneOneFile("5", rows);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->fileName, std::string(251, 'x'));  // room left for the ".flv" added later
  // A 255-byte chosen name loses 4 bytes to make room for ".flv".
  EXPECT_EQ(KorvaneChosenName("/u/" + std::string(255, 'z'), ".flv"), "/u/" + std::string(251, 'z') + ".flv");

  // "я" is two bytes: a cut never splits it.
  EXPECT_EQ(FitFileName(std::string(250, 'y') + "яя", ".mp3"), std::string(250, 'y') + ".mp3");
  // 249 + 2 + 4 = 255 fits exactly, so one я stays.
  EXPECT_EQ(FitFileName(std::string(249, 'y') + "яя", ".mp3"), std::string(249, 'y') + "я.mp3");
  EXPECT_EQ(NumberedPath("/out/clip.flv", 2), "/out/clip (2).flv");
  // The dot in the folder "o.d" is not taken as an extension.
  EXPECT_EQ(NumberedPath("/o.d/noext", 3), "/o.d/noext (3)");
}

}  // namespace
}  // namespace cachesearch
