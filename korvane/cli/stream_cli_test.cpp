// korvane-cli stream against real HLS and DASH streams made by ffmpeg, served by nginx on
// loopback; saved files are checked with ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "korvane/cli/cli_test_folder.h"
#include "tests/support/nginx_fixture.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The fixtures' clip lasts 4 s in 1 s segments.
constexpr double kClipSeconds = 4.0;
// This also serves as the allowed error when a saved file's duration is checked.
constexpr double kSegmentSeconds = 1.0;

class StreamCliTest : public CliFolderTest {
 protected:
  void SetUp() override {
    // The base set-up runs first and supplies dir and the Cli, Read and Write helpers used below.
    CliFolderTest::SetUp();
    ASSERT_TRUE(server.Start()) << server.Error();
    // The fixtures are copied into the served root with their subfolders, which the test URLs
    // name.
    fs::copy(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/streams", server.Root(),
             fs::copy_options::recursive);
  }
  // Every stream run gets --resolve first, so media.test reaches the loopback nginx; Cli adds the
  // "stream" command name.
  testing::RunResult Stream(std::vector<std::string> args) {
    args.insert(args.begin(), {"--resolve", server.ResolveEntry("media.test")});
    return Cli("stream", args);
  }
  std::string Url(const std::string& path) const { return server.UrlFor("media.test", path); }

  struct Probe {
    // This stays -1 when ffprobe reports no duration.
    double seconds = -1;
    std::string streams;  // codec types in file order, "video audio"
  };
  Probe FfProbe(const std::string& file) {
    // The flat form names each stream once; the default form repeats a TS file's streams under
    // its program.
    auto r = testing::RunProgram(
        dir.Path(), "/usr/bin/ffprobe",
        {"-v", "error", "-show_entries", "format=duration:stream=codec_type", "-of", "flat", file});
    Probe p;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      // Flat output lines look like key="value". eq+2 skips the '=' and the opening quote, and the
      // length drops the closing quote: format.duration="4.000000" gives 4.000000.
      const std::string key = line.substr(0, eq), value = line.substr(eq + 2, line.size() - eq - 3);
      // Keys such as streams.stream.0.codec_type come in stream order and are joined with spaces.
      if (key.starts_with("streams.stream.") && key.ends_with(".codec_type"))
        p.streams += (p.streams.empty() ? "" : " ") + value;
      else if (key == "format.duration")
        p.seconds = std::stod(value);
    }
    return p;
  }

  // The content types players are served with, so probes see them.
  testing::NginxServer server{
      "types { application/vnd.apple.mpegurl m3u8; application/dash+xml mpd; video/mp2t ts; }"};
};

// Variants are numbered from 1 with the higher bitrate first (110 before 60 kbit/s). The live
// playlist is listed but exits with 1.
TEST_F(StreamCliTest, ListsVariantsBestFirst) {
  struct Case {
    std::string path;
    int rc;
    std::string out;
  } cases[] = {
      {"/hls_ts/master.m3u8", 0,
       "1\tm3u8\t160x120 110 kbit/s ~\t55000\t4\n"
       "2\tm3u8\t96x72 60 kbit/s ~\t30000\t4\n"},
      {"/hls_fmp4/index.m3u8", 0, "1\tm3u8\t\t\t4\n"},
      {"/hls_audio/master.m3u8", 0, "1\tm3u8\t160x120 90 kbit/s en ~\t45000\t4\n"},
      {"/dash_timeline/manifest.mpd", 0, "1\tmpd\t160x120 92 kbit/s ~\t45941\t4\n"},
      {"/dash_base/manifest.mpd", 0, "1\tmpd\t160x120 90 kbit/s ~\t45000\t1\n"},
      {"/live/index.m3u8", 1, "1\tm3u8\tlive\t\t0\n"},
  };
  for (const auto& c : cases) {
    auto r = Stream({Url(c.path)});
    EXPECT_EQ(r.rc, c.rc) << c.path << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.path;
  }
}

TEST_F(StreamCliTest, ProbeNamesManifestKindsByContentType) {
  // Probe reads the two tables, so they are copied into the folder for this test.
  for (const char* f : {"mim.txt", "sgn.txt"}) fs::copy_file(fs::path(KORVANE_PROGRAM_DIR) / f, dir / f);
  const std::string m3u8 = Url("/hls_ts/master.m3u8"), mpd = Url("/dash_base/manifest.mpd");
  auto r = Cli("probe", {"--resolve", server.ResolveEntry("media.test"), m3u8, mpd});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The kind comes from the content types configured for the server. The mpd size is read from the
  // file on disk rather than written into the test.
  EXPECT_EQ(r.out, m3u8 + "\t-\t220\tm3u8\n" + mpd + "\t-\t" +
                       std::to_string(fs::file_size(server.Root() + "dash_base/manifest.mpd")) + "\tmpd\n");
}

// Each case saves one variant by index and checks the printed "saved" line, the duration, the
// stream types, and that no .part file is left behind.
TEST_F(StreamCliTest, SavedFilesPlayForTheClipsLength) {
  struct Case {
    std::string path;
    std::string index;
    std::string file;
    std::string streams;
  } cases[] = {
      {"/hls_ts/master.m3u8", "2", "lo.ts", "video audio"},
      {"/hls_fmp4/index.m3u8", "1", "fmp4.mp4", "video audio"},
      {"/hls_audio/master.m3u8", "1", "rendition.mp4", "video audio"},
      {"/hls_aes/index.m3u8", "1", "aes.ts", "video audio"},
      {"/dash_timeline/manifest.mpd", "1", "dash.mp4", "video audio"},
      {"/dash_base/manifest.mpd", "1", "base.mp4", "video audio"},
  };
  for (const auto& c : cases) {
    auto r = Stream({Url(c.path), "--save", c.index, "--to", c.file});
    ASSERT_EQ(r.rc, 0) << c.path << ": " << r.err;
    const auto bytes = fs::file_size(dir / c.file);
    // The reported byte count must equal the size of the file on disk.
    EXPECT_EQ(r.out, "saved\t" + c.file + "\t" + std::to_string(bytes) + "\n");
    const Probe p = FfProbe(c.file);
    // The duration must fall within one segment of the clip: from 3 s to 5 s.
    EXPECT_LE(std::abs(p.seconds - kClipSeconds), kSegmentSeconds) << c.path << " lasts " << p.seconds;
    EXPECT_EQ(p.streams, c.streams) << c.path;
    for (const auto& e : fs::directory_iterator(dir.Path()))
      EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
  }
  // One file is the SegmentBase Representation itself.
  EXPECT_EQ(Read("base.mp4"), ReadWholeFile(server.Root() + "dash_base/clip.mp4").value_or(""));
  // Decryption with the IV from the sequence number gives the plain segments back.
  std::string plain;
  // seg000 to seg003 are the four 1 s segments of the hi variant; the decrypted aes.ts must equal
  // them byte for byte.
  for (int n = 0; n < 4; ++n)
    plain += ReadWholeFile(server.Root() + "hls_ts/hi/seg00" + std::to_string(n) + ".ts").value_or("");
  EXPECT_EQ(Read("aes.ts"), plain);
}

TEST_F(StreamCliTest, RefusalsAndFailures) {
  // A SAMPLE-AES key must make --save refuse with the protected-stream message as the program
  // prints it.
  server.WriteFile(
      "sample_aes.m3u8",
      "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\nhls_ts/hi/seg000.ts\n#EXT-X-ENDLIST\n");
  // Two master playlists that name each other form a loop; the run must fail with an error that
  // mentions the master playlist.
  server.WriteFile("loop_a.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nloop_b.m3u8\n");
  server.WriteFile("loop_b.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nloop_a.m3u8\n");
  // The second segment is missing, so the save fails after the first segment has been fetched.
  server.WriteFile("missing_segment.m3u8",
                   "#EXTM3U\n#EXTINF:1,\nhls_ts/hi/seg000.ts\n#EXTINF:1,\nnone.ts\n#EXT-X-ENDLIST\n");
  // This file already exists, so a save to it is refused and its content must survive.
  Write("exists.ts", "keep");
  // Code 2 cases are usage errors found before any save; code 3 cases fail while working. Each
  // message is checked as a substring of stderr.
  struct Case {
    std::vector<std::string> args;
    int rc;
    std::string message;  // part of the error text
  } cases[] = {
      {{}, 2, "ADDRESS"},
      {{Url("/hls_ts/master.m3u8"), "--save", "1"}, 2, "--to"},
      {{Url("/hls_ts/master.m3u8"), "--save", "0", "--to", "x.ts"}, 2, "INDEX"},
      {{Url("/hls_ts/master.m3u8"), "--save", "3", "--to", "x.ts"}, 2, "no variant 3"},
      {{Url("/hls_ts/master.m3u8"), "--save", "1", "--to", "exists.ts"}, 2, "exists"},
      {{Url("/nothing.m3u8")}, 3, "HTTP 404"},
      {{Url("/loop_a.m3u8")}, 3, "master playlist"},
      {{Url("/sample_aes.m3u8"), "--save", "1", "--to", "p.ts"}, 3, "Поток защищён, сохранить нельзя"},
      {{Url("/live/index.m3u8"), "--save", "1", "--to", "live.ts"}, 3, "live"},
      {{Url("/missing_segment.m3u8"), "--save", "1", "--to", "m.ts"}, 3, "HTTP 404"},
  };
  for (const auto& c : cases) {
    auto r = Stream(c.args);
    EXPECT_EQ(r.rc, c.rc) << (c.args.empty() ? "" : c.args[0]) << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(Read("exists.ts"), "keep");
  // Failed or refused saves leave neither the target file nor its .part file.
  for (const char* never : {"p.ts", "live.ts", "m.ts", "m.ts.part"})
    EXPECT_FALSE(fs::exists(dir / never)) << never;
  // The missing segment was asked for once and retried three times.
  const std::string log = server.AccessLog();
  std::size_t asked = 0;
  // Each search starts one character past the previous match, so every request line in the access
  // log that names /none.ts is counted once.
  for (std::size_t at = log.find("/none.ts"); at != std::string::npos; at = log.find("/none.ts", at + 1))
    ++asked;
  EXPECT_EQ(asked, 4u);
}

}  // namespace
}  // namespace korvane
