// Saving through the core, against the ffmpeg-made fixtures on a loopback nginx: the page's
// request fields on every request, progress, and a stopped save leaving nothing behind.
#include "korvane/streams/stream_save.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "tests/support/nginx_fixture.h"
#include "tests/support/test_folder.h"

namespace korvane::streams {
namespace {

namespace fs = std::filesystem;

class StreamSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.Error();
    fs::copy(fs::path(KORVANE_SOURCE_DIR) / "tests/fixtures/streams", server.Root(),
             fs::copy_options::recursive);
  }
  Variant Load(const std::string& path, const FetchContext& context = {}) {
    std::string error;
    auto variants = LoadStream(server.Url(path), context, error);
    EXPECT_TRUE(variants) << error;
    return variants && !variants->empty() ? variants->front() : Variant{};
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    return names;
  }

  // Anything without the page's user agent, referrer and cookie is refused.
  testing::NginxServer server{
      "if ($http_user_agent != \"PlayerAgent/1\") { return 403; }\n"
      "if ($http_referer != \"https://page.test/watch\") { return 403; }\n"
      "if ($http_cookie != \"sid=42\") { return 403; }\n"};
  TestFolder dir;
  FetchContext page{{}, "PlayerAgent/1", "https://page.test/watch", [](const std::string& address) {
                      return address.starts_with("http://127.0.0.1:") ? "sid=42" : "";
                    }};
};

TEST_F(StreamSaveTest, EveryRequestCarriesThePagesFieldsAndProgressCountsUp) {
  std::string error;
  EXPECT_FALSE(LoadStream(server.Url("/hls_aes/index.m3u8"), {}, error));
  EXPECT_NE(error.find("403"), std::string::npos) << error;

  const Variant v = Load("/hls_aes/index.m3u8", page);  // the key is fetched the same way
  std::vector<SaveProgress> seen;
  const SaveResult r =
      SaveVariant(v, dir / "aes.ts", page, [&](const SaveProgress& p) { seen.push_back(p); });
  ASSERT_TRUE(r.saved) << r.error;
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].segmentsDone, k + 1);
    EXPECT_EQ(seen[k].segmentsTotal, 4u);
  }
  EXPECT_EQ(seen.back().bytes, r.bytes);
  EXPECT_EQ(FileSizeOrDefault(dir / "aes.ts", -1), r.bytes);
}

TEST_F(StreamSaveTest, StoppedOrFailedSaveLeavesNothing) {
  const Variant dash = Load("/dash_timeline/manifest.mpd", page);
  ASSERT_TRUE(dash.audio);
  std::atomic<bool> stop{false};
  SaveResult r = SaveVariant(
      dash, dir / "dash.mp4", page,
      [&](const SaveProgress& p) {
        if (p.segmentsDone == 7) stop = true;  // inside the audio track, after the video's
      },
      &stop);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.error, "stopped");
  EXPECT_TRUE(Leftovers().empty());

  // A key that does not decrypt is not retried and fails the save.
  server.WriteFile("hls_aes/key.bin", "fedcba9876543210");
  const Variant aes = Load("/hls_aes/index.m3u8", page);
  r = SaveVariant(aes, dir / "aes.ts", page);
  EXPECT_FALSE(r.saved);
  EXPECT_NE(r.error.find("key"), std::string::npos) << r.error;
  EXPECT_TRUE(Leftovers().empty());
}

TEST(SegmentCrypto, RefusesMalformedData) {
  const std::array<unsigned char, 16> key{}, iv{};
  EXPECT_FALSE(DecryptAes128("", key, iv));
  EXPECT_FALSE(DecryptAes128("short", key, iv));
  EXPECT_FALSE(DecryptAes128(std::string(32, 'x'), key, iv));  // bad padding
}

}  // namespace
}  // namespace korvane::streams
