// The traffic watcher's packet rules and steps on hand-made packets: the boundaries real
// captures do not reach (captures are replayed in korvane/cli/cmd_sniff_test.cpp).
#include "korvane/transfer/traffic_watcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "korvane/transfer/request_check.h"
#include "korvane/transfer/sniffed_report_queue.h"
#include "korvane/transfer/traffic_packets.h"

namespace korvane {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies v's bytes as they lie in memory, so the header holds host order and a seq of 1 reads back
// as "1".
void Put32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// An IPv4 (or IPv6) TCP packet; seq and ack in the machine's order, as the watcher reads them.
Bytes Tcp(std::string_view payload, std::uint32_t seq, std::uint32_t ack, bool v6 = false,
          std::size_t tcpOptions = 12) {
  // The default 12 option bytes give a 32-byte TCP header, putting an IPv4 payload at 52 and an
  // IPv6 payload at 72. tcpOptions must be a multiple of 4, because the data offset counts 4-byte
  // words.
  const std::size_t ipLen = v6 ? 40 : 20, tcpLen = 20 + tcpOptions;
  Bytes b(ipLen + tcpLen + payload.size(), 0);
  if (v6) {
    // Version 6 in the top nibble; bytes 4-5 hold the length after the fixed 40-byte header, and
    // next header 6 means TCP follows directly, with no extension headers.
    b[0] = 0x60;
    b[4] = static_cast<unsigned char>((tcpLen + payload.size()) >> 8);
    b[5] = static_cast<unsigned char>(tcpLen + payload.size());
    b[6] = 6;
  } else {
    // 0x45 is version 4 with a 5-word, 20-byte header; bytes 2-3 hold the total length, which
    // bounds the payload, and byte 9 names protocol 6.
    b[0] = 0x45;
    b[2] = static_cast<unsigned char>(b.size() >> 8);
    b[3] = static_cast<unsigned char>(b.size());
    b[9] = 6;
  }
  Put32(b, ipLen + 4, seq);
  Put32(b, ipLen + 8, ack);
  // The data offset sits in the high nibble and counts words: 32 / 4 = 8 gives 0x80.
  b[ipLen + 12] = static_cast<unsigned char>((tcpLen / 4) << 4);
  std::memcpy(b.data() + ipLen + tcpLen, payload.data(), payload.size());
  return b;
}

TEST(TrafficPackets, HeadersAreLocatedFromTheIpAndTcpLengths) {
  // The parsed packet's texts are views into the packet, which must outlive them.
  const Bytes p4 = Tcp("GET / x", 1, 2), p6 = Tcp("HTTP/1.1 200", 3, 4, true),
              pBare = Tcp("", 1, 2, false, 0);
  auto v4 = ParseTcpPacket(p4);
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->payloadOffset, 52u);  // 20 + 20 + 12 bytes of timestamps
  EXPECT_EQ(v4->payload, "GET / x");
  EXPECT_EQ(v4->seqText, "1");
  EXPECT_EQ(v4->ackText, "2");
  auto v6 = ParseTcpPacket(p6);
  ASSERT_TRUE(v6);
  // 40 IPv6 bytes plus 32 TCP bytes give 72.
  EXPECT_EQ(v6->payloadOffset, 72u);
  EXPECT_EQ(v6->payload, "HTTP/1.1 200");

  // A bare 40-byte packet has nothing to say.
  auto bare = ParseTcpPacket(pBare);
  // With no options the TCP header is 20 bytes, so 40 bytes end exactly at the payload: the parse
  // succeeds with an empty payload rather than failing.
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->payload, "");

  // Link-layer padding after the IP packet is not payload.
  Bytes padded = Tcp("GET /", 1, 2);
  // The six zero bytes lie past the IPv4 total length that Tcp wrote, so the payload stays 5
  // bytes.
  padded.resize(padded.size() + 6, 0);
  EXPECT_EQ(ParseTcpPacket(padded)->payload, "GET /");
}

TEST(TrafficPackets, BrokenOrForeignPacketsAreSkipped) {
  Bytes data = Tcp("GET /a", 1, 2);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // 30 bytes cover the IP header but only 10 of the 20 fixed TCP bytes.
  Bytes shortTcp(data.begin(), data.begin() + 30);
  // 45 bytes end 7 short of the 52 that the two header lengths promise.
  Bytes optionsCut(data.begin(), data.begin() + 45);  // data offset says 32 TCP bytes
  Bytes udp = data;
  // Protocol 17 is not TCP.
  udp[9] = 17;
  Bytes fragment = data;
  // A nonzero fragment offset means the TCP header belongs to an earlier fragment.
  fragment[7] = 1;  // fragment offset 8
  Bytes ihlTooSmall = data;
  // An IHL of 4 words is 16 bytes, below the 20-byte minimum IPv4 header.
  ihlTooSmall[0] = 0x44;
  Bytes v6Extension = Tcp("GET /a", 1, 2, true);
  v6Extension[6] = 0;  // hop-by-hop options first
  Bytes dataOffsetTooSmall = data;
  // Byte 32 is the data offset in this packet (20 IP bytes plus 12); 0x40 means 4 words, 16 bytes,
  // below the 20-byte TCP minimum.
  dataOffsetTooSmall[32] = 0x40;
  // Every case must yield no packet; the label names the failing case in the test output.
  for (const Case& c : std::vector<Case>{{"empty", {}},
                                         {"short tcp", shortTcp},
                                         {"options cut", optionsCut},
                                         {"udp", udp},
                                         {"later fragment", fragment},
                                         {"ihl", ihlTooSmall},
                                         {"ipv6 extension", v6Extension},
                                         {"data offset", dataOffsetTooSmall}})
    EXPECT_FALSE(ParseTcpPacket(c.bytes)) << c.what;
}

TEST(TrafficPackets, LinkLayersAreStripped) {
  const Bytes ip = Tcp("GET /", 1, 2);
  // Puts a link-layer header in front of the same IPv4 packet, so every accepted frame must strip
  // down to exactly ip.size() bytes.
  auto with = [&](Bytes head) {
    head.insert(head.end(), ip.begin(), ip.end());
    return head;
  };
  // A type 1 frame has 12 address bytes and then a 2-byte type; 0x0800 is accepted.
  Bytes ether(12, 0xAA);
  ether.insert(ether.end(), {0x08, 0x00});
  // A 0x8100 tag adds 4 bytes, the tag's 2 bytes plus the inner type, in front of the packet.
  Bytes vlan(12, 0xAA);
  vlan.insert(vlan.end(), {0x81, 0x00, 0x00, 0x05, 0x86, 0xDD});
  // Type 113 puts the 2-byte protocol at bytes 14-15 of a 16-byte header; type 276 puts it first
  // in a 20-byte header.
  Bytes cooked(14, 0);
  cooked.insert(cooked.end(), {0x08, 0x00});
  Bytes cooked2 = {0x08, 0x00};
  cooked2.resize(20, 0);
  // A type 0 frame carries a 4-byte header before the packet.
  Bytes null = {2, 0, 0, 0};
  // Same layout as ether but with type 0x0806, which must be rejected.
  Bytes arp(12, 0xAA);
  arp.insert(arp.end(), {0x08, 0x06});
  struct Case {
    int type;
    Bytes frame;
    bool ip;
  };
  // Types 101 and 12 take the bare packet as it is. Type 113 with only 10 bytes is shorter than
  // its header, and type 147 is not accepted at all.
  for (const Case& c : std::vector<Case>{{1, with(ether), true},
                                         {1, with(vlan), true},
                                         {113, with(cooked), true},
                                         {276, with(cooked2), true},
                                         {0, with(null), true},
                                         {101, ip, true},
                                         {12, ip, true},
                                         {1, with(arp), false},
                                         {113, Bytes(10, 0), false},
                                         {147, ip, false}}) {
    auto got = IpPacketOfFrame(c.type, c.frame);
    EXPECT_EQ(got.has_value(), c.ip) << c.type;
    // Size is compared only for accepted frames, since a rejected frame has no packet to measure.
    if (got && c.ip) {
      EXPECT_EQ(got->size(), ip.size()) << c.type;
    }
  }
}

TEST(TrafficHeaderFieldTest, EachCodeReadsItsValueFromTheLastMatchingLine) {
  // Header names match regardless of case, so the later "host:" line wins over "Host:".
  const std::string request =
      "GET /v/clip.flv?a=1 HTTP/1.1\r\nHost: media.test\r\nUser-Agent: Mozilla/5.0 (X11; Linux)\r\n"
      "host: second.test\r\n\r\n";
  // Content-Length's padded value trims to "123", while Content-Type and Date keep only their
  // first space-separated word.
  const std::string response =
      "HTTP/1.1 200 OK\r\nDate: Mon, 1 Jan\r\nContent-Type: video/x-flv; q=1\r\ncontent-length:  123 \r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    int code;
    const std::string& text;
    std::string value;
  };
  // User-Agent keeps its whole value, spaces included; a field absent from the text and the
  // unknown code 99 both give an empty string.
  for (const Case& c : std::vector<Case>{{RequestPath, request, "/v/clip.flv?a=1"},
                                         {HostField, request, "second.test"},
                                         {UserAgentField, request, "Mozilla/5.0 (X11; Linux)"},
                                         {StatusField, response, "200"},
                                         {ContentLengthField, response, "123"},
                                         {ContentTypeField, response, "video/x-flv;"},
                                         {DateField, response, "Mon,"},
                                         {TransferEncodingField, response, "chunked"},
                                         {ContentLengthField, request, ""},
                                         {99, request, ""}})
    EXPECT_EQ(TrafficHeaderField(c.code, c.text), c.value) << c.code;
  // RequestPath comes from the first line whatever the method, so the later "GET /no" line is
  // ignored.
  EXPECT_EQ(TrafficHeaderField(RequestPath, "POST /form HTTP/1.1\r\nGET /no\r\n"), "/form");
}

// The hosts passed to every request check; the host-specific rows expect names under these.
RequestCheckHosts Hosts() {
  return {"youtube.test", "video.mail.test", "cdn.test",        "gvideo.test",       "intv.test",
          "narod.test",   "bigmir.test",     "www.tvigle.test", "music.yandex.test", "soundcloud.test"};
}

TEST(RequestCheckTest, TwelveRows) {
  struct Case {
    const char* host;
    const char* path;
    int row;
  };
  // Row 1 takes a path ending in .mp4 in any case, and a trailing slash defeats it. Row 10 takes
  // .mp3? paths except under /download-info/ and /get-location/. 0 means no row matched.
  for (const Case& c : std::vector<Case>{
           {"a.test", "/x/clip.MP4", 1},
           {"a.test", "/x/clip.mp4/", 0},
           {"www.youtube.test", "/videoplayback?id=1", 2},
           {"youtube.test", "/videoplayback?id=1", 0},  // the dot is part of the rule
           {"x.video.mail.test", "/a/cdn.test/flv-1", 3},
           {"v1.cdn.test", "/flv-2", 4},
           {"rr1.gvideo.test", "/videoplayback?x", 5},
           {"m.intv.test", "/w/6", 6},
           {"www.narod.test", "/video/7", 7},
           {"v.bigmir.test", "/video/8", 8},
           {"www.tvigle.test", "/stat/event.php?obj=9", 9},
           {"a.test", "/s/track.mp3?x", 10},
           {"a.test", "/download-info/track.mp3?x", 0},
           {"a.test", "/get-location/track.flv?x", 0},
           {"storage.music.yandex.test", "/get-mp3/11", 11},
           {"api.soundcloud.test", "/t?callback=f", 12},
           {"www.youtube.test", "/watch?v=1", 0},
       })
    EXPECT_EQ(RequestCheckRow(c.host, c.path, Hosts()), c.row) << c.host << c.path;

  // A matching request yields the host followed by the path, with no scheme.
  EXPECT_EQ(RequestCheck("GET /a/b.flv HTTP/1.1\r\nHost: h.test\r\n\r\n", Hosts()), "h.test/a/b.flv");
  // The same request from the downloader's user agent is not reported.
  EXPECT_EQ(RequestCheck("GET /a/b.flv HTTP/1.1\r\nHost: h.test\r\nUser-Agent: Dramlet\r\n\r\n", Hosts()),
            std::nullopt);
  EXPECT_EQ(RequestCheck("GET /a/b.flv\r\n", Hosts()), std::nullopt);  // no second blank
}

// Builds a TrafficWatcher whose reports land in reports. Make must run before Feed, and settings a
// test sets before Make, such as streamSink, take effect.
class Watcher : public ::testing::Test {
 protected:
  Watcher() { settings.mimLines = {".flv:video/x-flv;", ".bin:application/octet-stream;"}; }
  void Make(TrafficStrategy strategy = TrafficStrategy::Response) {
    settings.strategy = strategy;
    settings.signatures = {"464C56_flv"};
    settings.hosts = Hosts();
    // The callback collects each SniffedReport in order, so tests compare the whole sequence.
    watcher = std::make_unique<TrafficWatcher>(settings, ui,
                                               [this](const SniffedReport& r) { reports.push_back(r); });
  }
  void Feed(const Bytes& b) { watcher->OnIpPacket(b); }
  // Builds a request to host m.test; agent lets a test pose as the downloader.
  static std::string Get(const std::string& path, const char* agent = "curl") {
    return "GET " + path + " HTTP/1.1\r\nHost: m.test\r\nUser-Agent: " + agent + "\r\n\r\n";
  }

  TrafficWatcherSettings settings;
  InlineUiThread ui;
  std::vector<SniffedReport> reports;
  std::unique_ptr<TrafficWatcher> watcher;
};

TEST_F(Watcher, HeaderBlockAloneWaitsForTheBodyOfItsOwnConnection) {
  Make();
  // The request's ack, 5000, matches its answer's seq; the answer's ack, 12345, becomes the key of
  // the awaited body.
  Feed(Tcp(Get("/a"), 100, 5000));
  Feed(Tcp("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 9\r\n\r\n", 5000,
           12345));
  // The key is kept as text, and matching is by the exact string.
  ASSERT_EQ(watcher->Lists().awaited, AwaitedBodies{"12345"});
  // A body of another connection whose number is a prefix of the awaited one continues nothing.
  Feed(Tcp("FLV\x01 other", 7, 1234));
  // 1234 differs from 12345 even though it is a prefix, so nothing is reported.
  EXPECT_TRUE(reports.empty());
  Feed(Tcp("FLV\x01 body", 5009, 12345));
  // The report holds the scheme-prefixed address, the declared Content-Length and the kind named
  // by the configured signature.
  EXPECT_EQ(reports, (std::vector<SniffedReport>{{"http://m.test/a", "9", "flv"}}));
  // The report removes the body it completed from the awaited list.
  EXPECT_TRUE(watcher->Lists().awaited.empty());
}

TEST_F(Watcher, OnlyAPayloadThatStartsWithGetOrHttpStartsAMessage) {
  Make();
  // Before any HTTP start nothing is used, even a body that mentions a request.
  Feed(Tcp("xxGET /hidden.flv HTTP/1.1\r\nHost: m.test\r\n\r\n", 1, 2));
  // -1 means no payload has yet started with GET or HTTP.
  EXPECT_EQ(watcher->LastHttpStart(), -1);
  Feed(Tcp(Get("/a"), 1, 2));
  // 52 is the payload offset of a default IPv4 packet from Tcp.
  EXPECT_EQ(watcher->LastHttpStart(), 52);
  Feed(Tcp("body GET /inner.flv HTTP/1.1\r\nHost: m.test\r\n\r\n", 3, 4));
  // The GET in the middle of a payload adds no row; only the first request's row remains, keyed by
  // its ack 2.
  ASSERT_EQ(watcher->Lists().rows.size(), 1u);
  EXPECT_EQ(watcher->Lists().rows[0].address, "m.test/a");
  EXPECT_EQ(watcher->Lists().rows[0].answerNumber, "2");
  // A downloader's request leaves no row.
  Feed(Tcp(Get("/b.flv", "Dramlet/2"), 5, 6));
  EXPECT_EQ(watcher->Lists().rows.size(), 1u);
}

TEST_F(Watcher, ListsAreCutBackAfterFourHundred) {
  Make();
  for (int i = 0; i < 401; ++i) Feed(Tcp(Get("/r" + std::to_string(i)), 1, static_cast<std::uint32_t>(i)));
  // Up to 401 rows are kept in full.
  EXPECT_EQ(watcher->Lists().rows.size(), 401u);
  Feed(Tcp(Get("/new"), 1, 9999));
  // The 402nd row triggers the cut, newest first: "new" plus r400 down to r201, that is 1 + 200 =
  // 201 rows.
  ASSERT_EQ(watcher->Lists().rows.size(), 201u);
  EXPECT_EQ(watcher->Lists().rows.front().address, "m.test/new");
  EXPECT_EQ(watcher->Lists().rows.back().address, "m.test/r201");
}

TEST_F(Watcher, RequestOnlyJudgesRequestsAndNeverResponses) {
  Make(TrafficStrategy::RequestOnly);
  // Under RequestOnly a request is judged by itself, IPv6 included, and reported with an empty
  // size and kind.
  Feed(Tcp(Get("/clip.flv"), 1, 2, true));
  Feed(Tcp("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 5\r\n\r\nFLV\x01x", 2, 3));
  Feed(Tcp(Get("/page.html"), 4, 5));
  // The response is ignored, and the .html request matches no rule.
  EXPECT_EQ(reports, (std::vector<SniffedReport>{{"http://m.test/clip.flv", "", ""}}));
  EXPECT_TRUE(watcher->Lists().rows.empty());
}

TEST(SniffedReportQueueTest, OldestFirstAndOncePerPage) {
  SniffedReportQueue q;
  EXPECT_TRUE(q.Offer({"http://a/1.mp4", "", ""}, "http://page/1"));
  EXPECT_TRUE(q.Offer({"http://a/2.mp4", "", ""}, "http://page/1"));
  // An address already offered for the same page is refused, yet it is accepted again for a
  // different page.
  EXPECT_FALSE(q.Offer({"http://a/1.mp4", "", ""}, "http://page/1"));
  EXPECT_TRUE(q.Offer({"http://a/1.mp4", "", ""}, "http://page/2"));
  // TakeOldest returns reports in offering order, then nothing once the queue is empty.
  EXPECT_EQ(q.TakeOldest()->address, "http://a/1.mp4");
  EXPECT_EQ(q.TakeOldest()->address, "http://a/2.mp4");
  EXPECT_EQ(q.TakeOldest()->address, "http://a/1.mp4");
  EXPECT_FALSE(q.TakeOldest());
}

TEST_F(Watcher, StreamManifestAnswersGoToTheStreamSinkAndReportsStayAsTheyWere) {
  std::vector<std::string> streams;
  // streamSink is set before Make so that the watcher receives it.
  settings.streamSink = [&streams](const std::string& address) { streams.push_back(address); };
  Make();
  Feed(Tcp(Get("/live/index?x=1"), 1, 2));
  // A 200 answer with a playlist content type goes to the sink instead of to reports.
  Feed(Tcp(
      "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegURL\r\nContent-Length: 40\r\n\r\n#EXTM3U",
      2, 3));
  Feed(Tcp(Get("/v.mpd"), 4, 5));
  // A 404 answer sends nothing to the sink, even with a manifest type.
  Feed(Tcp("HTTP/1.1 404 Not Found\r\nContent-Type: application/dash+xml\r\n\r\n<MPD/>", 5, 6));
  Feed(Tcp(Get("/clip"), 7, 8));
  Feed(Tcp("HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: 5\r\n\r\nFLV\x01x", 8, 9));
  EXPECT_EQ(streams, std::vector<std::string>{"http://m.test/live/index?x=1"});
  // Only the flv answer is reported, in the usual form.
  EXPECT_EQ(reports, (std::vector<SniffedReport>{{"http://m.test/clip", "5", "flv"}}));
}

}  // namespace
}  // namespace korvane
