/*
 * Tests the VisualRian walk: a form-encoded playlist address in the source becomes the file
 * address, as both entry and seed, and an address not followed by an encoded xml ending gives
 * neither.
 */
#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"

namespace korvane {

namespace {

using testing::Entry;
using testing::TestPage;

TEST(VisualRian, PlaylistBecomesTheFileAddress) {
  TestPage p("http://visualrian.ru/ru/site/gallery/#123");
  p.texts.title = "Парад";
  p.texts.source =
      "<param name=\"flashvars\" value=\"file=http%3A%2F%2Fvisualrian.ru%2Fplaylistsingle.php%3Fid%3D9"
      "%26t%3Dvideo.xml%26autostart%3Dtrue\">";
  p.analysis.DocumentComplete(true);
  const std::string address = "http://visualrian.ru/file.php?id=9&t=video.xml";
  // The refresh takes the seeded kind for the entry.
  EXPECT_EQ(p.Entries(), (std::vector<Entry>{{"Парад", "", address, "", "99000000000", "flv"}}));
  // A seed line reads address, '-', size and kind, separated by bars.
  EXPECT_EQ(p.Seeds(), (std::vector<std::string>{address + "|-|99000000000|flv"}));
  EXPECT_EQ(p.links.State(), LinkListState::Filled);
}

TEST(VisualRian, NoPlaylistNoEntry) {
  TestPage p("http://visualrian.ru/ru/site/gallery/#123");
  // Plain, not form-encoded: no xml% follows, so the cut finds nothing.
  p.texts.source = "<param name=\"flashvars\" value=\"file=http://x.example/a.flv\">";
  p.analysis.DocumentComplete(true);
  EXPECT_TRUE(p.Entries().empty());
  EXPECT_TRUE(p.Seeds().empty());
}

}  // namespace
}  // namespace korvane
