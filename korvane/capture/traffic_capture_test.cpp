// Capture on real files: the change handler driven by hand or by the real monitor, the timers on
// a simulated clock.
#include "korvane/capture/traffic_capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cachesearch/entry_body.h"
#include "common/files.h"
#include "korvane/capture/capture_files.h"
#include "tests/support/test_folder.h"

namespace korvane::capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each browser subfolder holds cache entries, and origin/ holds the bodies those entries should
// yield.
const std::string kFixtures = std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/caches/";

// Keeps each running timer's due time in simulated milliseconds; Start from inside TimerFired
// keeps the interval counted from the current time.
class SimTimers : public CaptureTimers {
 public:
  void Start(CaptureTimer t) override { due[t] = now + IntervalMs(t); }
  void Stop(CaptureTimer t) override { due.erase(t); }
  bool IsRunning(CaptureTimer t) const override { return due.count(t) != 0; }
  // Fires every timer due up to now + ms, in order, each again after its interval.
  void Advance(std::int64_t ms, TrafficCapture& capture) {
    const std::int64_t end = now + ms;
    for (;;) {
      auto next = due.end();
      for (auto it = due.begin(); it != due.end(); ++it)
        if (it->second <= end && (next == due.end() || it->second < next->second)) next = it;
      if (next == due.end()) break;
      now = next->second;
      const CaptureTimer t = next->first;
      // The next due time is set before firing, so a Stop inside TimerFired removes the timer and
      // a Start leaves the same time.
      next->second = now + IntervalMs(t);
      capture.TimerFired(t);
    }
    // Time ends at end even when nothing fired, so later Starts count from there.
    now = end;
  }
  std::int64_t now = 0;
  std::map<CaptureTimer, std::int64_t> due;
};

// Records each report as one short text line; failures are not recorded, so they never show up in
// the compared lines.
class Lines : public CaptureReport {
 public:
  void Copied(const std::string& s, const std::string& d, std::int64_t n) override {
    lines.push_back("copy " + Short(s) + " " + Short(d) + " " + std::to_string(n));
  }
  void Renamed(const std::string& a, const std::string& b) override {
    lines.push_back("rename " + Short(a) + " " + Short(b));
  }
  void MovedAside(const std::string& a, const std::string& b) override {
    lines.push_back("aside " + Short(a) + " " + Short(b));
  }
  void Deleted(const std::string& p) override { lines.push_back("delete " + Short(p)); }
  void StoppedForOwner(std::int64_t owner) override { lines.push_back("stopped " + std::to_string(owner)); }
  // Keeps the last two path components: "/tmp/x/cache/f_0" becomes "cache/f_0".
  std::string Short(const std::string& p) const { return p.substr(p.rfind('/', p.rfind('/') - 1) + 1); }
  std::vector<std::string> lines;
};

// A missing file reads as "<missing>", so a failed comparison still shows a readable value.
std::string Slurp(const std::string& path) { return ReadWholeFile(path).value_or("<missing>"); }

std::string Bytes(std::size_t n, unsigned seed) {
  std::string s = "FLV\x01\x05";
  // The bytes after the header follow from seed, so different seeds give different contents of the
  // same size.
  for (std::size_t i = s.size(); i < n; ++i) s.push_back(static_cast<char>(seed + i * 7));
  return s;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    fs::create_directory(cache);
    fs::create_directory(dest);
    // This window starts as the owner, so CacheChanged passes its owner check.
    owner = kMe;
    ASSERT_TRUE(capture.SetCacheFolder(cache));
    // SetDestination starts the real monitor and KeepAlive.
    ASSERT_TRUE(capture.SetDestination(dest));
    // Changes are handed in by hand; the real monitor has its own test below.
    capture.Monitor().Stop();
  }
  void Put(const std::string& name, const std::string& content) {
    ASSERT_TRUE(WriteFileAtomic(cache + name, content));
  }
  std::vector<std::string> DestFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dest)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  static constexpr std::int64_t kMe = 4242 * 65536 + 1;
  TestFolder dir;
  std::string cache = dir / "cache/";
  std::string dest = dir / "Video (new)";
  std::int64_t owner = 0;
  QueuedUiThread ui;
  SimTimers timers;
  Lines report;
  std::vector<CaptureLink> links;
  // The owner store reads and writes the fixture's owner field, and the links callback returns the
  // vector as it is at each call, so a test can change both between steps.
  TrafficCapture capture{ui,
                         timers,
                         {[this] { return owner; }, [this](std::int64_t id) { return (owner = id), true; }, "owner"},
                         *cachesearch::LoadSignatureList(std::string(KORVANE_PROGRAM_DIR) + "/sgn.txt"),
                         kMe,
                         [this] { return links; },
                         report};
};

TEST(CaptureOwner, IsTheProcessAndTheWindowNumber) { EXPECT_EQ(CaptureOwnerId(4242, 1), 4242LL * 65536 + 1); }

TEST_F(Capture, ManyWritesGiveOneCopyEqualToTheFile) {
  const std::string all = Bytes(5000, 3);
  // Each step grows the source; the second, padded event finds nothing new and adds no line.
  for (std::size_t n : {100u, 1000u, 4999u, 5000u}) {
    Put("f_0", all.substr(0, n));
    capture.CacheChanged("f_0");
    capture.CacheChanged(" f_0 ");  // names are trimmed
  }
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"f_0"}));
  EXPECT_EQ(Slurp(dest + "/f_0"), all);
  // Four appends: 100, then 900 to reach 1000, 3999 to reach 4999 and 1 to reach 5000.
  EXPECT_EQ(report.lines, (std::vector<std::string>{
                              "copy cache/f_0 Video (new)/f_0 100", "copy cache/f_0 Video (new)/f_0 900",
                              "copy cache/f_0 Video (new)/f_0 3999", "copy cache/f_0 Video (new)/f_0 1"}));
  EXPECT_TRUE(timers.IsRunning(CaptureTimer::Follow));  // no link has its size
}

TEST_F(Capture, ACopyOfALinksSizeIsNamedAfterTheLink) {
  const std::string song = "ID3\x03" + Bytes(3000, 5);
  // The song is 4 + 3000 = 3004 bytes, so both "Other" and "Artist" match; the scan from the end
  // picks "Artist".
  links = {{"Other", "", "flv", "3004"},
           {"Artist", "Song", "mp3", std::to_string(song.size())},
           {"Never", "", "", "1"}};
  Put("s_0", song.substr(0, 2000));
  capture.CacheChanged("s_0");
  // At 2000 bytes no link matches, so the copy keeps its cache name.
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"s_0"}));
  Put("s_0", song);
  capture.CacheChanged("s_0");
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Artist - Song.mp3"}));
  EXPECT_EQ(Slurp(dest + "/Artist - Song.mp3"), song);
  EXPECT_FALSE(timers.IsRunning(CaptureTimer::Follow));  // a renamed copy is no longer followed

  // A late change of the same entry copies it again; the named file already holds it.
  capture.CacheChanged("s_0");
  // The late copy equals the named file, so RenameAfterLink deletes it at once.
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Artist - Song.mp3"}));
  // The queued Cleanup run finds s_0 already gone and stops itself, so the last line is still the
  // earlier delete.
  timers.Advance(2000, capture);
  EXPECT_EQ(report.lines.back(), "delete Video (new)/s_0");
  EXPECT_FALSE(timers.IsRunning(CaptureTimer::Cleanup));
}

TEST_F(Capture, BytesCopiedBeforeTheWriterFilledThemAreCopiedAgainBeforeTheRename) {
  // The entry is longer than what was written into it yet: past the compared head, the first
  // copy takes zeros where the media bytes come later.
  const std::string song = "ID3\x03" + Bytes(200000, 5);
  links = {{"Artist", "Song", "mp3", std::to_string(song.size())}};
  // 100000 bytes of the song followed by 50000 zeros where the song's bytes come later.
  Put("h_0", song.substr(0, 100000) + std::string(50000, '\0'));
  capture.CacheChanged("h_0");
  Put("h_0", song);
  capture.CacheChanged("h_0");
  // The full song matches the link; before the rename, mending rewrites the zero range from the
  // source.
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Artist - Song.mp3"}));
  EXPECT_TRUE(Slurp(dest + "/Artist - Song.mp3") == song);
}

TEST(CaptureMend, CopiesTheBodyAgainFromTheFirstBlockThatDiffers) {
  TestFolder dir;
  const std::string body = Bytes(1200000, 9);
  std::string stale = body;
  // Zeros over 700000 to 900000; the first differing 524288-byte block starts at 524288, so
  // 1200000 - 524288 = 675712 bytes are written again.
  std::fill(stale.begin() + 700000, stale.begin() + 900000, '\0');
  ASSERT_TRUE(WriteFileAtomic(dir / "src", body));
  for (const auto& [copy, copied] : std::vector<std::pair<std::string, std::int64_t>>{
           {stale, 1200000 - 524288}, {body.substr(0, 1000), 0}, {body, 0}}) {
    ASSERT_TRUE(WriteFileAtomic(dir / "copy", copy));
    std::int64_t bytes = -1;
    EXPECT_TRUE(MendCopy(dir / "src", dir / "copy", bytes));
    EXPECT_EQ(bytes, copied);
    EXPECT_TRUE(Slurp(dir / "copy") ==
                body.substr(0, std::max<std::size_t>(copy.size(), copied ? body.size() : 0)));
  }
  ASSERT_TRUE(WriteFileAtomic(dir / "copy", body + "x"));  // longer than the body: not its copy
  std::int64_t bytes = 0;
  EXPECT_FALSE(MendCopy(dir / "src", dir / "copy", bytes));
}

TEST_F(Capture, WithoutAMatchTheCopyKeepsItsNameAndIsFollowed) {
  const std::string all = Bytes(4000, 1);
  Put("g_0", all.substr(0, 1000));
  capture.CacheChanged("g_0");
  Put("g_0", all);  // no change event: the follow timer catches up
  // Follow fires at 2000 ms and appends the missing 3000 bytes, but no link has the size yet.
  timers.Advance(2000, capture);
  EXPECT_EQ(Slurp(dest + "/g_0"), all);
  links = {{"Late title", "", "flv", "4000"}};  // probing reported its size meanwhile
  // The next firing finds the 4000-byte link, renames the copy and ends the follow.
  timers.Advance(2000, capture);
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Late title.flv"}));
  EXPECT_FALSE(timers.IsRunning(CaptureTimer::Follow));
}

TEST_F(Capture, AFileStartingOverMovesTheOlderCopyAside) {
  for (unsigned seed : {1u, 2u, 3u}) {
    // Each round writes a full 3000-byte file and then empties it; the empty event (size 0,
    // extension flv) moves that round's copy aside.
    Put("clip.flv", Bytes(3000, seed));
    capture.CacheChanged("clip.flv");
    Put("clip.flv", "");  // created anew, still empty
    capture.CacheChanged("clip.flv");
  }
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"clip (2).flv", "clip (3).flv", "clip (4).flv"}));
  // Seeds 1, 2 and 3 went to numbers 2, 3 and 4, so number 3 holds seed 2.
  EXPECT_EQ(Slurp(dest + "/clip (3).flv"), Bytes(3000, 2));
  // A shorter body that is not the copy's beginning is another file: the copy goes aside.
  Put("clip.flv", Bytes(3000, 9));
  capture.CacheChanged("clip.flv");
  Put("clip.flv", Bytes(100, 8));
  // The 100-byte body is not the start of the 3000-byte copy, so BringUp moves the copy to the
  // next free number, 5, and copies anew.
  capture.CacheChanged("clip.flv");
  EXPECT_EQ(Slurp(dest + "/clip (5).flv"), Bytes(3000, 9));
  EXPECT_EQ(Slurp(dest + "/clip.flv"), Bytes(100, 8));
}

TEST_F(Capture, AnExistingTargetWithTheSameContentTakesThePlaceOfTheCopy) {
  const std::string a = Bytes(2000, 1), b = Bytes(2000, 2);
  links = {{"Clip", "", "flv", "2000"}};
  ASSERT_TRUE(WriteFileAtomic(dest + "/Clip.flv", a));
  Put("a_0", a);
  // The copy of a equals the existing Clip.flv, so the copy is deleted rather than numbered.
  capture.CacheChanged("a_0");
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Clip.flv"}));
  Put("b_0", b);
  // b differs, so it takes the next free number.
  capture.CacheChanged("b_0");
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Clip (2).flv", "Clip.flv"}));
  EXPECT_EQ(Slurp(dest + "/Clip (2).flv"), b);
  EXPECT_EQ(Slurp(dest + "/Clip.flv"), a);
}

TEST_F(Capture, ALongTitleIsCutToOneNameTwice) {
  std::string title;
  for (int i = 0; i < 200; ++i) title += "ж";  // 400 bytes
  links = {{title, "", "flv", "1500"}};
  Put("a_0", Bytes(1500, 1));
  capture.CacheChanged("a_0");
  Put("b_0", Bytes(1500, 2));
  capture.CacheChanged("b_0");
  const auto files = DestFiles();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    // Both names are cut to kMaxNameBytes, the second leaving room for " (2)".
    EXPECT_LE(f.size(), kMaxNameBytes);
    EXPECT_EQ(f.rfind("жжж", 0), 0u);
  }
  // In sorted order " (2).flv" comes first, because a space sorts before the leading byte of ж.
  EXPECT_EQ(files[0].substr(files[0].size() - 8), " (2).flv");
  EXPECT_EQ(files[1].substr(files[1].size() - 8), "жж.flv");
}

TEST(CaptureNames, StayOneNameInsideTheFolder) {
  struct Case {
    std::string text, info, kind, name;
  } cases[] = {
      {"../x", "", "flv", "..x.flv"},
      {"a/b", "", "mp4", "ab.mp4"},
      {"line\r\nbreak", "", "flv", "linebreak.flv"},
      {"..", "", "", "Unknown"},
      {"Artist", "", "mp3", "Artist.mp3"},
      {"Clip", "", "-", "Clip"},
      {"Clip", "", "f/../v", "Clip"},
      {"A", "B\tC", "mp3", "A - BC.mp3"},
  };
  // Separators, control characters and path steps are dropped so the name stays inside the folder;
  // a kind that is not a plain word is left off.
  for (const auto& c : cases) EXPECT_EQ(LinkFileName(c.text, c.info, c.kind), c.name) << c.text;
}

TEST_F(Capture, UniqueNamesCountOnFromAnExistingNumber) {
  ASSERT_TRUE(WriteFileAtomic(dest + "/clip (2).flv", "x"));
  // An existing " (2)" counts on to 3 instead of gaining a second number; a free name is kept as
  // it is, and "(x)" is not a number.
  EXPECT_EQ(UniqueFileName(dest + "/clip (2).flv", ".flv"), dest + "/clip (3).flv");
  EXPECT_EQ(UniqueFileName(dest + "/clip", ".flv"), dest + "/clip.flv");
  EXPECT_EQ(UniqueFileName(dest + "/other (x)", ".flv"), dest + "/other (x).flv");
}

TEST_F(Capture, AnotherOwnerStopsTheMonitorInsideItsEvent) {
  // The real monitor this time; its events arrive through the queued UI thread that RunUntil runs.
  ASSERT_TRUE(capture.Monitor().Start());
  owner = 77;
  Put("o_0", Bytes(1000, 1));
  ASSERT_TRUE(ui.RunUntil([&] { return !report.lines.empty(); }, 10s));
  // Only the stop line appears: no copy was made.
  EXPECT_EQ(report.lines, (std::vector<std::string>{"stopped 77"}));
  EXPECT_FALSE(capture.Monitor().Active());
  EXPECT_TRUE(DestFiles().empty());
  capture.WindowClosing();  // not the owner: the other window's value stays
  EXPECT_EQ(owner, 77);
}

TEST_F(Capture, StartAsksOnlyWhenAnotherWindowOwnsIt) {
  // The fixture already owns the capture, so there is nothing to ask.
  EXPECT_FALSE(capture.PrepareStart());
  owner = 77;
  ASSERT_TRUE(capture.Monitor().Start());
  // With another owner, PrepareStart stops the running monitor before the question.
  EXPECT_TRUE(capture.PrepareStart());
  EXPECT_FALSE(capture.Monitor().Active());
  capture.TakeOwnership();
  ASSERT_TRUE(capture.SetDestination(dest));
  EXPECT_TRUE(capture.CaptureOn());
  capture.ReevaluateMonitor();
  // Owner and destination are both set, so reevaluation starts the stopped monitor.
  EXPECT_TRUE(capture.Monitor().Active());
  capture.WindowClosing();
  EXPECT_EQ(owner, 0);
}

TEST_F(Capture, StoppingWhileFollowingStillFinishesTheFile) {
  const std::string all = Bytes(3000, 4);
  Put("h_0", all.substr(0, 500));
  capture.CacheChanged("h_0");
  // StopCapture clears the destination and the owner but leaves the follow of h_0 and its timer
  // running.
  capture.StopCapture();
  EXPECT_FALSE(capture.CaptureOn());
  EXPECT_EQ(owner, 0);
  Put("h_0", all);
  links = {{"Done", "", "flv", "3000"}};
  // Follow at 2000 ms copies the rest and renames the copy after the link that has just appeared.
  timers.Advance(2000, capture);
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"Done.flv"}));
  EXPECT_EQ(Slurp(dest + "/Done.flv"), all);
}

// Entries as browsers write them: the copy holds the body, never the entry's own records.
class CaptureEntries : public Capture {
 protected:
  // The fixture entry whose body is the origin file.
  std::string EntryOf(const std::string& browser, const std::string& origin) {
    const std::string want = Slurp(kFixtures + "origin/" + origin);
    // Finds the entry whose located body reads back equal to the origin; no match returns an empty
    // path, which the tests assert against.
    for (const auto& e : fs::directory_iterator(kFixtures + browser)) {
      cachesearch::SourceFile f(e.path().string());
      auto body = cachesearch::LocateBody(f);
      std::string bytes(static_cast<std::size_t>(body.size), '\0');
      cachesearch::BodyReader r(f, body);
      bytes.resize(r.Read(bytes.data(), bytes.size()));
      if (bytes == want) return e.path().string();
    }
    return {};
  }
};

TEST_F(CaptureEntries, AChromiumEntryWrittenInStepsWithItsEndRecordsLast) {
  const std::string entry = EntryOf("chromium", "clip.flv");
  ASSERT_FALSE(entry.empty());
  const std::string bytes = Slurp(entry), origin = Slurp(kFixtures + "origin/clip.flv");
  const std::size_t keyEnd = 24 + std::size_t{static_cast<unsigned char>(bytes[12])} +
                             256 * std::size_t{static_cast<unsigned char>(bytes[13])};
  const std::size_t bodyEnd = keyEnd + origin.size();
  // Steps: the key alone, part of the body, one byte short, the whole body, 10 bytes of end
  // records, and the full entry.
  for (std::size_t n : {keyEnd, keyEnd + 1000, bodyEnd - 1, bodyEnd, bodyEnd + 10, bytes.size()}) {
    Put("e_0", bytes.substr(0, n));  // + 10: a torn end record looks like body for a moment
    capture.CacheChanged("e_0");
  }
  EXPECT_EQ(DestFiles(), (std::vector<std::string>{"e_0"}));
  // The copy equals the origin exactly; no link was given, so it keeps its cache name.
  EXPECT_EQ(Slurp(dest + "/e_0"), origin);
}

TEST_F(CaptureEntries, SparseAndFirefoxEntriesAreCopiedAsTheirBodies) {
  struct Case {
    std::string browser, origin, title;
  } cases[] = {
      {"chromium", "parts.mp3", "Parts"}, {"firefox", "video.mp4", "Video"}, {"firefox", "clip.flv", "Clip"}};
  for (const auto& c : cases) {
    const std::string entry = EntryOf(c.browser, c.origin);
    ASSERT_FALSE(entry.empty()) << c.origin;
    const std::string origin = Slurp(kFixtures + "origin/" + c.origin);
    const std::string kind = c.origin.substr(c.origin.size() - 3);
    links = {{c.title, "", kind, std::to_string(origin.size())}};
    const std::string name = fs::path(entry).filename().string();
    // Each entry arrives whole, so a single event must yield its body and the rename after the
    // origin's size.
    fs::copy_file(entry, cache + name);
    capture.CacheChanged(name);
    EXPECT_EQ(Slurp(dest + "/" + c.title + "." + kind), origin) << c.origin;
  }
}

}  // namespace
}  // namespace korvane::capture
