#include <gtest/gtest.h>

#include "korvane/analysis/extractors/test_page.h"
#include "korvane/analysis/service.h"

namespace korvane {

extern const Service SoundCloudService;

namespace {

using testing::Entry;
using testing::TestPage;

// The title sits between uid and token, so the extractor finds each key by its own marker rather
// than by its position in the block.
std::string Track(const std::string& uid, const std::string& token, const std::string& title) {
  return "window.SC.bufferTracks.push({\"id\":1,\"uid\":\"" + uid +
         "\",\"user\":{\"permalink\":\"u\"},"
         "\"title\":\"" +
         title + "\",\"token\":\"" + token + "\",\"duration\":1000});\n";
}

TEST(SoundCloud, OneStreamPerBufferedTrack) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<Entry> entries;
  };
  const std::vector<Case> cases = {
      {"two tracks, title unescaped",
       "<script>" + Track("Ab12", "tk1", "My_Song\\u0021") + Track("Cd34", "tk2", "Second") + "</script>",
       {{"My Song!", "", "http://media.soundcloud.com/stream/Ab12?stream_token=tk1", "", "", "mp3"},
        {"Second", "", "http://media.soundcloud.com/stream/Cd34?stream_token=tk2", "", "", "mp3"}}},
      // A track without its stream keys ends the list; the tracks before it stay.
      {"second track without a token",
       Track("Ab12", "tk1", "One") + Track("Cd34", "", "Two") + Track("Ef56", "tk3", "Three"),
       {{"One", "", "http://media.soundcloud.com/stream/Ab12?stream_token=tk1", "", "", "mp3"}}},
      {"no tracks", "<html></html>", {}},
  };
  for (const auto& c : cases) {
    TestPage p("http://soundcloud.com/band");
    p.texts.source = c.source;
    SoundCloudService.walk(p.analysis);
    EXPECT_EQ(p.Entries(), c.entries) << c.name;
    // This is only checked when something was added; RefreshList is called even for a page with no
    // tracks.
    if (!c.entries.empty()) {
      EXPECT_EQ(p.links.ProbedSnapshot, p.links.PageLinks.TextDigest()) << c.name << ": shown at once";
    }
  }
}

TEST(SoundCloud, CompletedPageRunsThroughTheRegistry) {
  TestPage p("http://soundcloud.com/band");
  // This builds one complete block, which DocumentComplete must route to the extractor to give one
  // entry.
  p.texts.source = Track("u", "t", "x");
  p.analysis.DocumentComplete(true);
  EXPECT_EQ(p.Entries().size(), 1u);
}

}  // namespace
}  // namespace korvane
