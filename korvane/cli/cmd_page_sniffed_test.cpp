// korvane-cli page with traffic-watcher reports and with windows started for a Facebook video,
// run as a user runs it: a copy of the program in a fresh folder, input files beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.h"
#include "korvane/cli/cli_test_folder.h"
#include "tests/support/run_program.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

class SniffedPage : public CliFolderTest {
 protected:
  // The printed list; the exit code must be 0.
  std::string Page(std::vector<std::string> args) {
    args.insert(args.begin(), {"--state-dir", "."});
    const testing::RunResult r = Cli("page", std::move(args));
    EXPECT_EQ(r.rc, 0) << r.err;
    return r.out;
  }
};

TEST_F(SniffedPage, ReportsAreHandledInFileOrderAfterThePage) {
  const std::string page = "http://example.com/watch";
  Write("page.html", "<DIV>player</DIV>");
  Write("sniffed.txt",
        "http://cdn.example.com/a.mp4\t2000000\tmp4\n"
        "http://cdn.example.com/small.mp3\t50000\tmp3\n"
        "http://cdn.example.com/b.bin\t500000\tbin\n"
        "http://cdn.example.com/c.flv\t\tflv\n");
  const std::string out =
      Page({"--url", page, "--title", "Clip", "--body", "page.html", "--sniffed", "sniffed.txt"});
  EXPECT_EQ(out, "Clip (2)\t\thttp://cdn.example.com/c.flv\t\t\t" + page +
                     "\t-\tflv\n"
                     "Clip\t\thttp://cdn.example.com/a.mp4\t\t2000000\t" +
                     page + "\t-\tmp4\n");
}

TEST_F(SniffedPage, YandexMusicTitleComesFromTheTracksThePageStored) {
  Write("music.html",
        "<SCRIPT>var d = {tracks:[{\"id\":\"123\",\"artist\":\"Ария\",\"title\":\"Штиль\","
        "\"album_id\":\"7\",\"duration\":\"215\"}]};</SCRIPT>");
  Write("sniffed.txt", "http://storage.music.yandex.ru/get/x.mp3?track-id=123&s=1\t3000000\tmp3\n");
  const std::string out = Page({"--url", "http://music.yandex.ru/#!/album/7", "--title", "Яндекс.Музыка",
                                "--body", "music.html", "--sniffed", "sniffed.txt"});
  EXPECT_EQ(out.substr(0, out.find('\t')), "Ария - Штиль");
  EXPECT_TRUE(fs::exists(dir / "cashN.ini"));
}

TEST_F(SniffedPage, FacebookVideoAddressStartsTheWindowForItsVideo) {
  Write("fb.html",
        R"(<script>swf.addVariable("video_src", "http:\u00252F\u00252Fv.example\u00252Fsd.mp4");</script>)");
  const std::string video = "http://www.facebook.com/video/video.php?v=1001";
  EXPECT_EQ(Page({"--url", video, "--title", "Party", "--source", "fb.html"}),
            "Party\t\thttp://v.example/sd.mp4\t\t99000000000\t" + video + "\t-\t\n");
  // Any other Facebook page is not a window started for a video.
  EXPECT_EQ(
      Page({"--url", "http://www.facebook.com/profile.php?id=1", "--title", "Party", "--source", "fb.html"}),
      "");
}

}  // namespace
}  // namespace korvane
