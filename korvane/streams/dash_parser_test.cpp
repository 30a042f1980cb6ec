/*
 * Google Test cases for the DASH parser, each feeding a small MPD built in memory. Mpd wraps a
 * Period body in a static MPD with a 10 s total by default. Parse expects success and returns an
 * empty Manifest on failure, so the later checks report problems rather than crash. The cases
 * cover template expansion, ISO durations, segment counting from templates, timelines and lists,
 * audio joining, BaseURL chains, protection and live flags, refusals of oversized or malformed
 * input, entity handling, and how template addresses resolve against a base with a query.
 */
#include "korvane/streams/dash_parser.h"

#include <gtest/gtest.h>

namespace korvane::streams {
namespace {

const std::string kAddress = "https://cdn.test/v/manifest.mpd";

// The default attribute gives the Period its 10 s length, which duration-based templates need in
// order to count segments.
std::string Mpd(const std::string& periodBody,
                const std::string& mpdAttributes = "mediaPresentationDuration=\"PT10S\"") {
  return "<?xml version=\"1.0\"?><MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" " +
         mpdAttributes + "><Period>" + periodBody + "</Period></MPD>";
}

// On failure, the expectation records the parser's error and an empty Manifest comes back.
Manifest Parse(const std::string& text) {
  auto m = ParseDashManifest(text, kAddress);
  EXPECT_TRUE(m) << m.error();
  return m ? *m : Manifest{};
}

// Every case expands with id v1, number 42, time 84000 and bandwidth 800000, so "t$Time%010d$"
// pads 84000 to ten digits after the t, and %02d leaves 42 as it is.
TEST(DashParser, TemplateIdentifiersAndWidths) {
  struct Case {
    const char* pattern;
    const char* expanded;  // nullptr: refused
  } cases[] = {
      {"seg-$Number$.m4s", "seg-42.m4s"},
      {"seg-$Number%05d$.m4s", "seg-00042.m4s"},
      {"$RepresentationID$/$Bandwidth$/$Time$.m4s", "v1/800000/84000.m4s"},
      {"t$Time%010d$", "t0000084000"},
      {"a$$b", "a$b"},
      {"$Number%02d$", "42"},
      {"$Number%011d$", nullptr},
      {"$Number%5d$", nullptr},
      {"$Number%05x$", nullptr},
      {"$RepresentationID%05d$", nullptr},
      {"$Unknown$", nullptr},
      {"seg-$Number", nullptr},
  };
  // Of the refused patterns, %011d is past the width limit, %5d lacks the leading 0, %05x does not
  // end in d, RepresentationID takes no width, and "seg-$Number" never closes.
  for (const auto& c : cases) {
    auto out = ExpandSegmentTemplate(c.pattern, "v1", 42, 84000, 800000);
    // Printing the refusal reason in place of the result makes a failing case show why it failed.
    if (c.expanded)
      EXPECT_EQ(out ? *out : "<refused: " + out.error() + ">", c.expanded) << c.pattern;
    else
      EXPECT_FALSE(out) << c.pattern << " gave " << *out;
  }
}

// P1DT1S is one day of 86400 s plus 1 s. "10S" lacks the P, "PT" has no component, and "PTxS" has
// no number.
TEST(DashParser, IsoDurations) {
  EXPECT_EQ(ParseIsoDuration("PT10S"), 10.0);
  EXPECT_EQ(ParseIsoDuration("PT1H2M3.5S"), 3723.5);
  EXPECT_EQ(ParseIsoDuration("P1DT1S"), 86401.0);
  EXPECT_FALSE(ParseIsoDuration("10S"));
  EXPECT_FALSE(ParseIsoDuration("PT"));
  EXPECT_FALSE(ParseIsoDuration("PTxS"));
}

// 10 s at timescale 1000 with 4000-tick segments gives ceil(2.5) = 3 segments, numbered from
// startNumber 0 and padded to three digits. The MPD's BaseURL media/ sits between the document
// folder and the Representation id.
TEST(DashParser, TemplateWithoutTimelineCountsFromTheDuration) {
  const Manifest m = Parse(
      Mpd("<BaseURL>media/</BaseURL><AdaptationSet mimeType=\"video/mp4\">"
          "<SegmentTemplate timescale=\"1000\" duration=\"4000\" startNumber=\"0\" "
          "initialization=\"$RepresentationID$/init.mp4\" "
          "media=\"$RepresentationID$/$Number%03d$.m4s\"/>"
          "<Representation id=\"hd\" bandwidth=\"2000000\" width=\"1280\" height=\"720\"/>"
          "<Representation id=\"sd\" bandwidth=\"800000\" width=\"640\" height=\"360\"/></AdaptationSet>"));
  ASSERT_EQ(m.variants.size(), 2u);
  // Variants keep document order, so hd comes first.
  const Variant& v = m.variants[0];
  EXPECT_EQ(v.address, kAddress + "#hd");
  ASSERT_TRUE(v.main.init);
  EXPECT_EQ(v.main.init->address, "https://cdn.test/v/media/hd/init.mp4");
  ASSERT_EQ(v.main.segments.size(), 3u);  // 10 s in 4 s segments
  EXPECT_EQ(v.main.segments[0].address, "https://cdn.test/v/media/hd/000.m4s");
  EXPECT_EQ(v.main.segments[2].address, "https://cdn.test/v/media/hd/002.m4s");
  EXPECT_DOUBLE_EQ(v.main.segments[0].seconds, 4.0);
  EXPECT_TRUE(v.main.fragmentedMp4);
  // No audio Representation exists, so nothing is joined.
  EXPECT_FALSE(v.audio);
}

// Only the video Representation becomes a Variant. Of the two audio ones, a-hi at 128000 is
// joined. Its AdaptationSet template, at the default timescale 1, gives 10 s / 5 s = 2 segments
// numbered 1 and 2, and its lang fr becomes the Variant's language.
TEST(DashParser, TimelineRepeatsAndAudioJoined) {
  const Manifest m = Parse(Mpd(
      "<AdaptationSet contentType=\"video\"><Representation id=\"v\" bandwidth=\"1000000\" height=\"480\" "
      "width=\"854\">"
      "<SegmentTemplate timescale=\"10\" media=\"v-$Time$.m4s\" "
      "initialization=\"v-init.m4s\"><SegmentTimeline>"
      "<S t=\"5\" d=\"20\" r=\"1\"/><S d=\"30\"/><S d=\"10\" r=\"-1\"/></SegmentTimeline></SegmentTemplate>"
      "</Representation></AdaptationSet>"
      "<AdaptationSet contentType=\"audio\" lang=\"fr\"><SegmentTemplate media=\"a-$Number$.m4s\" "
      "duration=\"5\"/>"
      "<Representation id=\"a-lo\" bandwidth=\"64000\"/><Representation id=\"a-hi\" bandwidth=\"128000\"/>"
      "</AdaptationSet>"));
  ASSERT_EQ(m.variants.size(), 1u);
  const Variant& v = m.variants[0];
  // 5..25, 25..45, 45..75, then 1 s segments until 10 s: 75..85, 85..95, 95..105.
  ASSERT_EQ(v.main.segments.size(), 6u);
  EXPECT_EQ(v.main.segments[1].address, "https://cdn.test/v/v-25.m4s");
  EXPECT_EQ(v.main.segments[3].address, "https://cdn.test/v/v-75.m4s");
  EXPECT_EQ(v.main.segments[5].address, "https://cdn.test/v/v-95.m4s");
  ASSERT_TRUE(v.audio);
  EXPECT_EQ(v.audio->segments.size(), 2u);
  EXPECT_EQ(v.audio->segments[1].address, "https://cdn.test/v/a-2.m4s");
  EXPECT_EQ(v.bandwidth, 1128000);  // the best audio's bandwidth is added
  EXPECT_EQ(v.language, "fr");
}

// BaseURLs chain: the absolute root, then set/, then file.mp4 or whole.mp4. An Initialization or
// SegmentURL without its own address stands for the Representation's base, addressed by byte
// range.
TEST(DashParser, SegmentListSegmentBaseAndBaseUrls) {
  const Manifest m =
      Parse(Mpd("<BaseURL>https://media.test/root/</BaseURL><AdaptationSet "
                "mimeType=\"audio/mp4\"><BaseURL>set/</BaseURL>"
                "<Representation id=\"list\" bandwidth=\"96000\"><BaseURL>file.mp4</BaseURL>"
                "<SegmentList timescale=\"1000\" duration=\"5000\"><Initialization range=\"0-99\"/>"
                "<SegmentURL mediaRange=\"100-1099\"/><SegmentURL media=\"other.mp4\" "
                "mediaRange=\"0-9\"/></SegmentList>"
                "</Representation>"
                "<Representation id=\"whole\" bandwidth=\"64000\"><BaseURL>whole.mp4</BaseURL><SegmentBase "
                "indexRange=\"0-10\"/>"
                "</Representation></AdaptationSet>"));
  ASSERT_EQ(m.variants.size(), 2u);  // no video: the audio Representations are the variants
  const Variant& list = m.variants[0];
  EXPECT_TRUE(list.audioOnly);
  ASSERT_TRUE(list.main.init);
  EXPECT_EQ(list.main.init->address, "https://media.test/root/set/file.mp4");
  // range 0-99 is inclusive, so it covers 100 bytes.
  EXPECT_EQ(list.main.init->rangeLength, 100);
  ASSERT_EQ(list.main.segments.size(), 2u);
  EXPECT_EQ(list.main.segments[0].rangeStart, 100);
  // mediaRange 100-1099 starts at byte 100 and spans 1000 bytes.
  EXPECT_EQ(list.main.segments[0].rangeLength, 1000);
  // other.mp4 resolves against file.mp4's folder.
  EXPECT_EQ(list.main.segments[1].address, "https://media.test/root/set/other.mp4");
  const Variant& whole = m.variants[1];
  ASSERT_EQ(whole.main.segments.size(), 1u);
  EXPECT_EQ(whole.main.segments[0].address, "https://media.test/root/set/whole.mp4");
  // The SegmentBase file carries no range, read as -1, and lasts the whole 10 s Period.
  EXPECT_EQ(whole.main.segments[0].rangeStart, -1);
  EXPECT_DOUBLE_EQ(whole.main.segments[0].seconds, 10.0);
}

// ContentProtection on the AdaptationSet marks its Representation, and a missing bandwidth reads
// as 0.
TEST(DashParser, ProtectionLiveAndMissingAttributes) {
  Manifest m =
      Parse(Mpd("<AdaptationSet mimeType=\"video/mp4\"><ContentProtection "
                "schemeIdUri=\"urn:mpeg:dash:mp4protection:2011\"/>"
                "<Representation id=\"v\"><BaseURL>v.mp4</BaseURL></Representation></AdaptationSet>"));
  ASSERT_EQ(m.variants.size(), 1u);
  EXPECT_TRUE(m.variants[0].main.protectedContent);
  EXPECT_EQ(m.variants[0].bandwidth, 0);
  // This live MPD gives neither a total nor a Period length, which a static MPD would need for its
  // duration template. Live Tracks skip segment building, so it still parses.
  m = Parse(
      "<MPD type=\"dynamic\"><Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"v\" "
      "bandwidth=\"1\">"
      "<SegmentTemplate media=\"$Number$.m4s\" "
      "duration=\"2\"/></Representation></AdaptationSet></Period></MPD>");
  ASSERT_EQ(m.variants.size(), 1u);
  EXPECT_TRUE(m.variants[0].main.live);
}

// Every case must fail with a non-empty error.
TEST(DashParser, RefusesHostileManifests) {
  const std::string video = "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"v\" bandwidth=\"1\">";
  const std::string end = "</Representation></AdaptationSet>";
  // Each within the per-track limit, together past the stream's.
  std::string manyReps =
      "<AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate media=\"$Number$\" duration=\"1\"/>";
  // Eleven Representations share one template of 1-tick segments over a 99999 s Period, so each
  // adds 99999 segments.
  for (int k = 0; k < 11; ++k) manyReps += "<Representation id=\"r" + std::to_string(k) + "\"/>";
  manyReps += "</AdaptationSet>";
  // The two file: cases fail because resolution gives no http or https address. In the timeline
  // case with the huge d, the count check passes but d * 2 overflows 64 bits. In the template
  // case, the timescale times 10 s reaches 2^63 ticks.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not XML", "#EXTM3U"},
      {"not an MPD", "<html/>"},
      {"no Period", "<MPD/>"},
      {"file BaseURL", Mpd(video + "<BaseURL>file:///etc/passwd</BaseURL>" + end)},
      {"file template", Mpd(video + "<SegmentTemplate media=\"file:///s$Number$\" duration=\"1\"/>" + end)},
      {"millions in a timeline",
       Mpd(video +
           "<SegmentTemplate media=\"$Number$\"><SegmentTimeline><S d=\"1\" r=\"5000000\"/>"
           "</SegmentTimeline></SegmentTemplate>" +
           end)},
      {"millions from a duration", Mpd(video + "<SegmentTemplate media=\"$Number$\" duration=\"1\"/>" + end,
                                       "mediaPresentationDuration=\"PT1000000H\"")},
      {"open repeat of a huge period",
       Mpd(video +
               "<SegmentTemplate media=\"$Number$\"><SegmentTimeline><S d=\"1\" r=\"-1\"/>"
               "</SegmentTimeline></SegmentTemplate>" +
               end,
           "mediaPresentationDuration=\"PT1000000H\"")},
      {"timeline times past 64 bits",
       Mpd(video +
           "<SegmentTemplate media=\"$Time$\"><SegmentTimeline><S d=\"7507500578826616596\" r=\"1\"/>"
           "</SegmentTimeline></SegmentTemplate>" +
           end)},
      {"template times past 64 bits",
       Mpd(video +
               "<SegmentTemplate media=\"$Time$\" timescale=\"9000000000000000000\" "
               "duration=\"900000000000000000\"/>" +
               end,
           "mediaPresentationDuration=\"PT10S\"")},
      {"range ending at the 64-bit limit",
       Mpd(video +
           "<SegmentList duration=\"1\"><SegmentURL media=\"s.mp4\" mediaRange=\"0-9223372036854775807\"/>"
           "</SegmentList>" +
           end)},
      {"initialization ending at the 64-bit limit",
       Mpd(video +
           "<SegmentList duration=\"1\"><Initialization sourceURL=\"i.mp4\" "
           "range=\"5-9223372036854775807\"/><SegmentURL media=\"s.mp4\"/></SegmentList>" +
           end)},
      {"wide number", Mpd(video + "<SegmentTemplate media=\"$Number%020d$\" duration=\"1\"/>" + end)},
      {"template without duration", Mpd(video + "<SegmentTemplate media=\"$Number$\"/>" + end)},
      {"too large", std::string(MaxManifestBytes + 1, ' ')},
      {"millions over many Representations", Mpd(manyReps, "mediaPresentationDuration=\"PT99999S\"")},
  };
  // The range cases end at the largest 64-bit value, so their length cannot be held. %020d exceeds
  // the width limit. The template without a duration has nothing to count segments from.
  for (const auto& c : cases) {
    const auto m = ParseDashManifest(c.text, kAddress);
    ASSERT_FALSE(m) << c.name;
    EXPECT_FALSE(m.error().empty()) << c.name;
  }
}

// The DOCTYPE declares one external and one internal entity. The BaseURL must come out without the
// internal entity's text and still under the document's folder.
TEST(DashParser, ReadsNoDtdOrExternalEntity) {
  const Manifest m = Parse(
      "<?xml version=\"1.0\"?><!DOCTYPE MPD [<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y "
      "\"injected/\">]>"
      "<MPD mediaPresentationDuration=\"PT2S\"><Period><AdaptationSet mimeType=\"video/mp4\">"
      "<Representation "
      "id=\"v\"><BaseURL>&y;&x;v.mp4</BaseURL></Representation></AdaptationSet></Period></MPD>");
  ASSERT_EQ(m.variants.size(), 1u);
  // A Representation with only a BaseURL becomes one whole-file segment.
  ASSERT_EQ(m.variants[0].main.segments.size(), 1u);
  const std::string& a = m.variants[0].main.segments[0].address;
  EXPECT_EQ(a.find("injected"), std::string::npos) << a;
  EXPECT_TRUE(a.starts_with("https://cdn.test/v/")) << a;
}

}  // namespace
}  // namespace korvane::streams

namespace korvane::streams {
namespace {

// The document address carries ?token=9. Plain paths take the folder shortcut, while dot segments,
// a leading slash, a query or a scheme go through the full resolver, and both routes must agree.
// The first segment is number 1, the default startNumber.
TEST(DashParser, TemplateAddressesResolveLikeAnyOther) {
  struct Case {
    const char* media;
    const char* first;
  } cases[] = {
      {"s/$Number$.m4s", "https://cdn.test/v/s/1.m4s"},
      {"../up/$Number$.m4s", "https://cdn.test/up/1.m4s"},
      {"./$Number$.m4s", "https://cdn.test/v/1.m4s"},
      {"/root/$Number$.m4s", "https://cdn.test/root/1.m4s"},
      {"$Number$.m4s?sig=a%2Fb", "https://cdn.test/v/1.m4s?sig=a%2Fb"},
      {"https://other.test/$Number$.m4s", "https://other.test/1.m4s"},
  };
  for (const auto& c : cases) {
    auto m =
        ParseDashManifest(Mpd(std::string("<AdaptationSet mimeType=\"video/mp4\"><SegmentTemplate media=\"") +
                              c.media + "\" duration=\"5\"/><Representation id=\"v\"/></AdaptationSet>"),
                          kAddress + "?token=9");
    ASSERT_TRUE(m) << c.media << ": " << m.error();
    EXPECT_EQ(m->variants[0].main.segments[0].address, c.first) << c.media;
  }
}

}  // namespace
}  // namespace korvane::streams
