#include "cachesearch/save_names.h"

#include <gtest/gtest.h>

namespace cachesearch {
namespace {

const std::string S = FieldSeparator;

TEST(CleanFileName, DropsForbiddenCharacters) {
  EXPECT_EQ(CleanFileName("a\"b*c/d:e<f>g?h\\i|j"), "abcdefghij");
  EXPECT_EQ(CleanFileName("Песня - Исполнитель (2010)"), "Песня - Исполнитель (2010)");
  EXPECT_EQ(CleanFileName("two\r\nlines\t"), "twolines");
}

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
  auto none = KorvaneOneFile("700", rows);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->filter, "*.*|*.*");
  EXPECT_EQ(none->ext, "");
  EXPECT_FALSE(KorvaneOneFile("1", rows));

  EXPECT_EQ(KorvaneChosenName("/home/u/clip.FLV", ".flv"), "/home/u/clip.FLV");
  EXPECT_EQ(KorvaneChosenName("/home/u/clip", ".flv"), "/home/u/clip.flv");
  EXPECT_EQ(KorvaneChosenName("/home/u/clip.mp4", ".flv"), "/home/u/clip.mp4.flv");
  EXPECT_EQ(KorvaneChosenName("/home/u/clip", ""), "/home/u/clip");
}

TEST(KorvaneNames, SeveralFilesOneCopyPerRowOfTheSize) {
  const std::vector<SaveRow> rows = {{"A", "", "300", "flv"}, {"B", "x", "300", "flv"}, {"C", "", "9", ""}};
  auto plan = KorvaneSeveralFiles({"300" + S + "/c/f1", "9" + S + "/c/f2"}, rows, "/out/");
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
  EXPECT_EQ(plan.targets, (std::vector<std::string>{"/out/0123_0.mp3", "/out/song.MP3", "/out/clip.flv",
                                                    "/out/notype.bin", "/out/0123_0.mp3"}));
  EXPECT_EQ(plan.total, 150);
}

}  // namespace
}  // namespace cachesearch
