/*
 * Checks address classification, address keys, and WindowStreams' bookkeeping across Offer and
 * Parsed. This includes both orders in which a master and one of its variant playlists can be
 * parsed. HlsVariant builds a variant with one main track whose segments each last 2 seconds.
 */
#include "korvane/streams/stream_detection.h"

#include <gtest/gtest.h>

#include "korvane/transfer/request_check.h"

namespace korvane::streams {
namespace {

TEST(StreamDetection, KindOfAddressLooksAtThePathOnly) {
  // Only the path counts: ".m3u8" inside the query gives no kind, "x.m3u8.ts" is judged by its
  // last extension, and a case-differing "Index.M3U8" still matches.
  const std::pair<const char*, const char*> cases[] = {
      {"https://cdn.test/live/master.m3u8", "m3u8"},
      {"https://cdn.test/a/Index.M3U8?token=x.mp4", "m3u8"},
      {"http://cdn.test/v/manifest.mpd#t=1", "mpd"},
      {"http://cdn.test/v/page?file=x.m3u8", ""},
      {"http://cdn.test/v/x.m3u8.ts", ""},
      {"http://cdn.test/v/mpd", ""},
      {"http://cdn.test", ""},
  };
  for (const auto& [address, kind] : cases) EXPECT_EQ(StreamKindOfAddress(address), kind) << address;
}

TEST(StreamDetection, KindOfContentType) {
  // The expected kinds ignore case, a leading space and parameters after ';'; XML that is not DASH
  // gives none.
  const std::pair<const char*, const char*> cases[] = {
      {"application/vnd.apple.mpegurl", "m3u8"},
      {"Application/X-MpegURL; charset=UTF-8", "m3u8"},
      {" audio/mpegurl", "m3u8"},
      {"application/dash+xml", "mpd"},
      {"video/mp2t", ""},
      {"application/xml", ""},
      {"", ""},
  };
  for (const auto& [type, kind] : cases) EXPECT_EQ(StreamContentTypeKind(type), kind) << type;
}

TEST(StreamDetection, AddressKeyJoinsSpellingsOfOneResource) {
  // Scheme and host are lowered while the path keeps its case ("B.ts"), port 80 on http is
  // dropped, the query stays and the fragment goes.
  EXPECT_EQ(StreamAddressKey("HTTP://CDN.Test:80/a/B.ts?x=1#f"), "http://cdn.test/a/B.ts?x=1");
  EXPECT_EQ(StreamAddressKey("https://cdn.test:443/a"), "https://cdn.test/a");
  EXPECT_EQ(StreamAddressKey("http://cdn.test:8080/a"), "http://cdn.test:8080/a");
  // A key read again is the same key, whatever the scheme's default port.
  for (const char* address : {"ftp:/.:0", "ftp://cdn.test:21/a", "ftp://cdn.test/a", "http://cdn.test:0/a"})
    EXPECT_EQ(StreamAddressKey(StreamAddressKey(address)), StreamAddressKey(address)) << address;
  EXPECT_EQ(StreamAddressKey("FTP://cdn.test:21/a"), "ftp://cdn.test/a");
  // The query is part of the key, so different query values name different resources.
  EXPECT_NE(StreamAddressKey("http://cdn.test/a?x=1"), StreamAddressKey("http://cdn.test/a?x=2"));
}

// Width and bandwidth are derived from height, so variants differ in each: height 720 gives width
// 960 and bandwidth 720000.
Variant HlsVariant(const std::string& playlist, int height, std::vector<std::string> segments) {
  Variant v;
  v.address = playlist;
  v.height = height;
  v.width = height * 4 / 3;
  v.bandwidth = height * 1000;
  for (auto& s : segments) {
    Segment seg;
    seg.address = s;
    seg.seconds = 2;
    v.main.segments.push_back(seg);
  }
  return v;
}

TEST(WindowStreams, AStreamIsHandledOncePerPage) {
  WindowStreams streams;
  EXPECT_TRUE(streams.Offer("http://cdn.test/m.m3u8", "http://site.test/1"));
  // The bare address and the one with port 80 share a key, so this offer is a repeat on the same
  // page.
  EXPECT_FALSE(streams.Offer("http://cdn.test:80/m.m3u8", "http://site.test/1"));
  // Another page hears of it afresh.
  EXPECT_TRUE(streams.Offer("http://cdn.test/m.m3u8", "http://site.test/2"));
}

TEST(WindowStreams, ParsedMasterListsVariantsAndDropsItsSegments) {
  WindowStreams streams;
  const std::string page = "http://site.test/watch";
  ASSERT_TRUE(streams.Offer("http://cdn.test/m.m3u8", page));
  const std::vector<Variant> variants = {
      HlsVariant("http://cdn.test/hi/i.m3u8", 720, {"http://cdn.test/hi/1.ts"}),
      HlsVariant("http://cdn.test/lo/i.m3u8", 360, {"http://cdn.test/lo/1.ts"})};
  // A segment the watcher listed before the manifest was read, and a probed entry of the manifest
  // itself, go; other entries stay.
  const auto listing =
      streams.Parsed("http://cdn.test/m.m3u8", variants,
                     {"http://site.test/other.mp4", "http://cdn.test/hi/1.ts", "http://cdn.test/m.m3u8"});
  // add keeps the order in which the variants were passed, so hi comes before lo.
  ASSERT_EQ(listing.add.size(), 2u);
  EXPECT_EQ(listing.add[0].address, "http://cdn.test/hi/i.m3u8");
  EXPECT_EQ(listing.add[0].kind, "m3u8");
  // hi/1.ts goes because it is a segment key and m.m3u8 because it is the stream's own key, in the
  // order they were listed.
  EXPECT_EQ(listing.remove, (std::vector<std::string>{"http://cdn.test/hi/1.ts", "http://cdn.test/m.m3u8"}));
  // Segment lookup goes by key, so a host spelled in another case still matches, while a segment
  // the playlist never named does not.
  EXPECT_TRUE(streams.IsSegment("http://CDN.test/lo/1.ts"));
  EXPECT_FALSE(streams.IsSegment("http://cdn.test/lo/2.ts"));
  ASSERT_NE(streams.VariantOf("http://cdn.test/lo/i.m3u8"), nullptr);
  EXPECT_EQ(streams.VariantOf("http://cdn.test/lo/i.m3u8")->height, 360);
  // The player's own fetches of the variants' playlists and segments are no new streams.
  EXPECT_FALSE(streams.Offer("http://cdn.test/hi/i.m3u8", page));
  EXPECT_FALSE(streams.Offer("http://cdn.test/hi/1.ts", page));
}

TEST(WindowStreams, VariantPlaylistsMeetTheirMasterInEitherOrder) {
  const std::string page = "http://site.test/watch";
  const Variant hi = HlsVariant("http://cdn.test/hi/i.m3u8", 720, {"http://cdn.test/hi/1.ts"});
  const Variant lo = HlsVariant("http://cdn.test/lo/i.m3u8", 360, {"http://cdn.test/lo/1.ts"});
  {
    // The variant's playlist finished loading after the master: it adds nothing.
    WindowStreams streams;
    streams.Offer("http://cdn.test/m.m3u8", page);
    streams.Offer("http://cdn.test/hi/i.m3u8", page);
    streams.Parsed("http://cdn.test/m.m3u8", {hi, lo}, {});
    // The variant playlist's key was put into playlists_ when the master was parsed, so Parsed
    // returns an empty listing before it looks at listed.
    const auto late = streams.Parsed("http://cdn.test/hi/i.m3u8", {hi}, {"http://cdn.test/hi/i.m3u8"});
    EXPECT_TRUE(late.add.empty());
    EXPECT_TRUE(late.remove.empty());
  }
  {
    // Before it: the master's listing replaces the variant's lone entry.
    WindowStreams streams;
    streams.Offer("http://cdn.test/m.m3u8", page);
    streams.Offer("http://cdn.test/hi/i.m3u8", page);
    // Parsed on its own, the variant playlist lists itself as one entry.
    ASSERT_EQ(streams.Parsed("http://cdn.test/hi/i.m3u8", {hi}, {}).add.size(), 1u);
    const auto master = streams.Parsed("http://cdn.test/m.m3u8", {hi, lo}, {"http://cdn.test/hi/i.m3u8"});
    // The earlier entry's key is among the master's names, so it is absorbed and removed, then
    // added again with the master's other variant, making two.
    EXPECT_EQ(master.remove, std::vector<std::string>{"http://cdn.test/hi/i.m3u8"});
    EXPECT_EQ(master.add.size(), 2u);
  }
}

}  // namespace
}  // namespace korvane::streams
