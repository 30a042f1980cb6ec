/*
 * Tests the HLS parser through its two public functions, and the variant listing through
 * DescribeVariant, BitRateText and OrderVariants. Each playlist is inline text parsed against
 * kBase, so resolved addresses can be checked exactly. The cases cover address resolution,
 * byte-range chaining, key and IV handling, the joining of master and rendition, numbers near the
 * 64-bit limits, and a table of inputs that must fail with a non-empty reason.
 */
#include "korvane/streams/hls_parser.h"

#include <gtest/gtest.h>

#include "korvane/streams/variant_listing.h"

namespace korvane::streams {
namespace {

// A base with a directory path and a query shows that resolution keeps the directory and drops the
// file name and the query.
const std::string kBase = "http://cdn.test/a/b/index.m3u8?token=1";

Track Media(const std::string& text) {
  auto t = ParseHlsMediaPlaylist(text, kBase);
  // A parse failure is recorded with its reason, and the test then goes on with an empty Track.
  EXPECT_TRUE(t) << t.error();
  return t ? *t : Track{};
}

TEST(HlsParser, ResolvesSegmentAddressesAgainstThePlaylist) {
  // Covers a trailing comma, a title after the comma, and EXTINF with no comma at all; the
  // durations add up to 2.5 + 2 + 2 + 1 = 7.5.
  const Track t = Media(
      "#EXTM3U\n#EXTINF:2.5,\nseg.ts\n#EXTINF:2,title\n../up.ts\n#EXTINF:2\n/root.ts\n#EXTINF:1,\n"
      "https://other.test/x.ts?q=1\n#EXT-X-ENDLIST\n");
  ASSERT_EQ(t.segments.size(), 4u);
  EXPECT_EQ(t.segments[0].address, "http://cdn.test/a/b/seg.ts");
  EXPECT_EQ(t.segments[1].address, "http://cdn.test/a/up.ts");
  EXPECT_EQ(t.segments[2].address, "http://cdn.test/root.ts");
  EXPECT_EQ(t.segments[3].address, "https://other.test/x.ts?q=1");
  EXPECT_DOUBLE_EQ(t.Seconds(), 7.5);
  EXPECT_FALSE(t.live);
  EXPECT_FALSE(t.fragmentedMp4);
}

TEST(HlsParser, ByteRangesFollowTheirResource) {
  // The map covers bytes 0 to 699. The segments are 1000@700, then 500, which continues at 1700,
  // then 300@5 on another file. The exact size is 700 + 1000 + 500 + 300 = 2500.
  const Track t = Media(
      "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700@0\"\n#EXTINF:1,\n#EXT-X-BYTERANGE:1000@700\nall."
      "mp4\n"
      "#EXTINF:1,\n#EXT-X-BYTERANGE:500\nall.mp4\n#EXTINF:1,\n#EXT-X-BYTERANGE:300@5\nother.mp4\n#EXT-X-"
      "ENDLIST\n");
  ASSERT_TRUE(t.init);
  EXPECT_EQ(t.init->rangeStart, 0);
  EXPECT_EQ(t.init->rangeLength, 700);
  ASSERT_EQ(t.segments.size(), 3u);
  EXPECT_EQ(t.segments[0].rangeStart, 700);
  EXPECT_EQ(t.segments[1].rangeStart, 1700);
  EXPECT_EQ(t.segments[1].rangeLength, 500);
  EXPECT_EQ(t.segments[2].rangeStart, 5);
  EXPECT_EQ(t.ExactBytes(), 2500);
  EXPECT_TRUE(t.fragmentedMp4);
}

TEST(HlsParser, KeysAndTheirIvs) {
  const Track t = Media(
      "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:258\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1\",IV=0x0102\n#EXTINF:1,\na.ts\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.test/k2\"\n#EXTINF:1,\nb.ts\n#EXT-X-KEY:METHOD=NONE\n"
      "#EXTINF:1,\nc.ts\n#EXT-X-ENDLIST\n");
  ASSERT_EQ(t.segments.size(), 3u);
  EXPECT_EQ(t.segments[0].keyAddress, "http://cdn.test/a/b/k1");
  EXPECT_EQ(t.segments[0].iv[14], 1);
  EXPECT_EQ(t.segments[0].iv[15], 2);
  // No IV: the segment's sequence number (259) as a 128-bit big-endian number.
  EXPECT_EQ(t.segments[1].keyAddress, "https://keys.test/k2");
  EXPECT_EQ(t.segments[1].iv[14], 1);
  EXPECT_EQ(t.segments[1].iv[15], 3);
  // METHOD=NONE clears the key, and it does not mark the track as protected.
  EXPECT_TRUE(t.segments[2].keyAddress.empty());
  EXPECT_FALSE(t.protectedContent);
  // Methods other than AES-128 and NONE set protectedContent, even though a URI is given.
  EXPECT_TRUE(Media("#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n").protectedContent);
  EXPECT_TRUE(
      Media("#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"k\"\n#EXTINF:1,\na.ts\n").protectedContent);
}

TEST(HlsParser, MasterJoinsTheDefaultAudioRendition) {
  auto m = ParseHlsPlaylist(
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",URI=\"audio/en.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Deutsch\",LANGUAGE=\"de\",DEFAULT=YES,URI=\"audio/"
      "de.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=1280x720,CODECS=\"avc1.4d401f,mp4a.40.2\",AUDIO="
      "\"aud\"\n"
      "v720/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.2\"\naudio-only.m3u8\n"
      "#EXT-X-STREAM-INF:PROGRAM-ID=1\nbare.m3u8\n",
      kBase);
  ASSERT_TRUE(m) << m.error();
  ASSERT_TRUE(m->master);
  ASSERT_EQ(m->variants.size(), 3u);
  const Variant& v = m->variants[0];
  EXPECT_EQ(v.address, "http://cdn.test/a/b/v720/index.m3u8");
  EXPECT_EQ(v.audioAddress, "http://cdn.test/a/b/audio/de.m3u8");
  EXPECT_EQ(v.language, "de");
  EXPECT_EQ(v.width, 1280);
  EXPECT_EQ(v.height, 720);
  EXPECT_EQ(v.bandwidth, 2500000);
  // Its CODECS names only an audio codec and it has no RESOLUTION.
  EXPECT_TRUE(m->variants[1].audioOnly);
  // Missing attributes leave their fields empty rather than failing the master.
  EXPECT_EQ(m->variants[2].bandwidth, 0);
  EXPECT_EQ(m->variants[2].height, 0);
  EXPECT_FALSE(m->variants[2].audioOnly);
}

TEST(HlsParser, RefusesHostilePlaylists) {
  // The loop runs MaxSegments + 1 times, one segment more than the limit allows.
  std::string many = "#EXTM3U\n";
  for (std::size_t k = 0; k <= MaxSegments; ++k) many += "#EXTINF:1,\ns.ts\n";
  std::string variants = "#EXTM3U\n";
  // Likewise MaxVariants + 1 variants, one more than the limit.
  for (std::size_t k = 0; k <= MaxVariants; ++k) variants += "#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n";
  struct Case {
    const char* name;
    std::string text;
    bool asMedia;
  } cases[] = {
      {"not a playlist", "<html></html>", false},
      {"file segment", "#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n", false},
      {"data segment", "#EXTM3U\n#EXTINF:1,\ndata:video/mp2t;base64,AAAA\n", false},
      {"file key", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"file:///k\"\n#EXTINF:1,\na.ts\n", false},
      {"file map", "#EXTM3U\n#EXT-X-MAP:URI=\"file:///i.mp4\"\n#EXTINF:1,\na.ts\n", false},
      {"file variant", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nfile:///v.m3u8\n", false},
      {"bad IV", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ\n#EXTINF:1,\na.ts\n", false},
      {"range without start", "#EXTM3U\n#EXT-X-BYTERANGE:10\n#EXTINF:1,\na.ts\n", false},
      {"range ending past 64 bits", "#EXTM3U\n#EXT-X-BYTERANGE:9223372036854775807@1\n#EXTINF:1,\na.ts\n",
       false},
      {"following range ending past 64 bits",
       "#EXTM3U\n#EXT-X-BYTERANGE:9223372036854775000@0\na.ts\n#EXT-X-BYTERANGE:1000\na.ts\n", false},
      {"map range ending past 64 bits",
       "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\",BYTERANGE=\"2@9223372036854775807\"\n#EXTINF:1,\na.ts\n", false},
      {"too many segments", many, false},
      {"too large", "#EXTM3U\n" + std::string(MaxManifestBytes, '#'), false},
      {"master as a variant's playlist", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nother.m3u8\n", true},
      {"master without variants", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", false},
      {"too many variants", variants, false},
  };
  // Both entry points run on every case, though only one of them is checked.
  for (const auto& c : cases) {
    const auto media = ParseHlsMediaPlaylist(c.text, kBase);
    const auto any = ParseHlsPlaylist(c.text, kBase);
    const bool parsed = c.asMedia ? media.has_value() : any.has_value();
    EXPECT_FALSE(parsed) << c.name;
    if (!parsed) {
      EXPECT_FALSE((c.asMedia ? media.error() : any.error()).empty()) << c.name;
    }
  }
}

// Numbers a page may give that are each in range but overflow once summed or counted on.
TEST(HlsParser, NumbersNearThe64BitLimit) {
  // Found by fuzzing: two ranges whose sum passes 64 bits; the size is then unknown.
  const std::string rangesPastTheLimit =
      "#EXTM3U\n#EXV\n#EXT-TM3U\n#EXVM3U\n#EXV\n#EXT-TM3U\n#EXV\n"
      "#EXT-X-BYTERANGE:000006000060001065326675@000\n#EXT-X-ENDLIST\n:\n"
      "#EXT-X-BYTERANGE:000006000060001065326675@000\n#EXT-X-ENDLIST\n:";
  auto m = ParseHlsPlaylist(rangesPastTheLimit, kBase);
  ASSERT_TRUE(m) << m.error();
  ASSERT_EQ(m->variants.size(), 1u);
  EXPECT_EQ(m->variants[0].main.segments.size(), 2u);
  EXPECT_EQ(m->variants[0].main.ExactBytes(), std::nullopt);
  // With no exact size and no bandwidth, the listing leaves the size empty.
  EXPECT_EQ(DescribeVariant(m->variants[0]).size, "");

  // The largest range that still ends inside 64 bits is kept, and sized exactly.
  const Track largest = Media("#EXTM3U\n#EXT-X-BYTERANGE:9223372036854775806@1\n#EXTINF:1,\na.ts\n");
  EXPECT_EQ(largest.ExactBytes(), 9223372036854775806);

  // The sequence number counts on past the signed limit; the IV is its 64 bits.
  const Track top = Media(
      "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:9223372036854775807\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n"
      "#EXTINF:1,\na.ts\n#EXTINF:1,\nb.ts\n");
  ASSERT_EQ(top.segments.size(), 2u);
  EXPECT_EQ(top.segments[0].iv[8], 0x7f);
  EXPECT_EQ(top.segments[0].iv[15], 0xff);
  EXPECT_EQ(top.segments[1].iv[8], 0x80);
  EXPECT_EQ(top.segments[1].iv[15], 0x00);
}

TEST(HlsParser, LiveWithoutEndMarker) {
  const Track t = Media("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\na.ts\n");
  EXPECT_TRUE(t.live);
  Variant v;
  v.main = t;
  v.bandwidth = 1000000;
  const auto e = DescribeVariant(v);
  // Without #EXT-X-ENDLIST the track is live; the listing then reports no size and a segment count
  // of 0, even though a bandwidth is known.
  EXPECT_EQ(e.info, "live");
  EXPECT_EQ(e.size, "");
  EXPECT_EQ(e.segments, 0u);
}

TEST(VariantListing, InfoSizeAndOrder) {
  EXPECT_EQ(BitRateText(2500000), "2.5 Mbit/s");
  EXPECT_EQ(BitRateText(3000000), "3 Mbit/s");
  EXPECT_EQ(BitRateText(128000), "128 kbit/s");
  // 127600 rounds up to the same text as 128000.
  EXPECT_EQ(BitRateText(127600), "128 kbit/s");
  EXPECT_EQ(BitRateText(800), "800 bit/s");

  Segment ten;
  ten.seconds = 10;
  std::vector<Variant> vs(4);
  vs[0].bandwidth = 128000;
  vs[0].audioOnly = true;
  vs[0].language = "en";
  vs[1].width = 640, vs[1].height = 360, vs[1].bandwidth = 800000;
  vs[2].width = 1280, vs[2].height = 720, vs[2].bandwidth = 2500000;
  vs[3].width = 640, vs[3].height = 360, vs[3].bandwidth = 1200000;
  for (auto& v : vs) v.main.segments = {ten, ten};
  // Expected order: by height first, then by bandwidth among equal heights, with the audio-only
  // variant last.
  OrderVariants(vs);
  EXPECT_EQ(vs[0].height, 720);
  EXPECT_EQ(vs[1].bandwidth, 1200000);
  EXPECT_EQ(vs[2].bandwidth, 800000);
  EXPECT_TRUE(vs[3].audioOnly);
  auto e = DescribeVariant(vs[0]);
  // The "~" marks an estimate taken from bandwidth times duration.
  EXPECT_EQ(e.info, "1280x720 2.5 Mbit/s ~");
  EXPECT_EQ(e.size, "6250000");  // 2.5 Mbit/s × 20 s
  EXPECT_EQ(e.segments, 2u);
  EXPECT_EQ(DescribeVariant(vs[3]).info, "audio 128 kbit/s en ~");
  // Byte ranges make the size exact; no bandwidth and no ranges leave it unknown.
  Variant exact;
  exact.bandwidth = 1000;
  Segment ranged = ten;
  ranged.rangeStart = 0, ranged.rangeLength = 4000;
  exact.main.segments = {ranged};
  e = DescribeVariant(exact);
  EXPECT_EQ(e.size, "4000");
  // An exact size from byte ranges takes the place of the estimate, so the info carries no "~".
  EXPECT_EQ(e.info, "1 kbit/s");
  exact.bandwidth = 0;
  exact.main.segments = {ten};
  EXPECT_EQ(DescribeVariant(exact).size, "");
  // A bandwidth and duration whose product is past any size give no estimate.
  Segment longest;
  longest.seconds = 1e7 - 1;
  // About 9e18 bit/s over nearly 1e7 seconds is far past any 64-bit byte count.
  exact.bandwidth = 9000000000000000000;
  exact.main.segments = {longest};
  e = DescribeVariant(exact);
  EXPECT_EQ(e.size, "");
  EXPECT_EQ(e.info.find('~'), std::string::npos);
}

}  // namespace
}  // namespace korvane::streams
