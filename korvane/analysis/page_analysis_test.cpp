// The dispatch timeline, played on the simulated clock with fake extractors.
#include "korvane/analysis/page_analysis.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korvane/analysis/given_page_texts.h"
#include "korvane/analysis/sim_clock.h"

namespace korvane {
namespace {

// What the fakes saw: "code:text" or "service:label".
std::vector<std::string> calls;

// Logs the row's code together with the exact text it received, and adds one entry whose address
// carries the code. Tests can then check both which row ran and what it added.
template <int Code>
void FakeText(PageAnalysis& page, std::string_view text) {
  calls.push_back(std::to_string(Code) + ":" + std::string(text));
  page.Add("found", "", "http://media.example/" + std::to_string(Code) + ".flv");
}

// Adds an entry before throwing, so tests can see that SetID swallows the error and keeps what was
// already added.
void Throwing(PageAnalysis& page, std::string_view) {
  calls.push_back("throw");
  page.Add("first", "", "http://media.example/first.mp3");
  throw std::runtime_error("page ended early");
}

// Stands in for a service's walk; logs the service's letter and adds one entry.
template <char Name>
void FakeService(PageAnalysis& page) {
  calls.push_back(std::string("service:") + Name);
  page.Add("svc", "", std::string("http://media.example/service-") + Name + ".mp4");
}

void FakeSecondary(PageAnalysis& page, std::string_view text) {
  calls.push_back("secondary:" + std::string(text));
}

// The built-in tables in their order, every extractor replaced by a fake. A fake row reports
// itself by the number the row had when SetID's rows were numbered.
constexpr int kMailRuRow = -10;

// Copies the whole row, so the built-in recognises test and the addsToListed choice stay as they
// are; only the extract function is swapped.
MarkerRow Faked(const MarkerRow& row, TextExtractor fake) {
  MarkerRow copy = row;
  copy.extract = fake;
  return copy;
}

struct FakeTables {
  FakeTables() {
    // Rows are matched to their fakes by name, so the built-in rows' order and recognition rules
    // are tested while the extraction itself is faked.
    const std::pair<std::string_view, TextExtractor> fakes[] = {
        {"kino-live player file", FakeText<13>},
        {"VKontakte audio list, operate rows", FakeText<0>},
        {"VKontakte audio list, playAudioNew rows", FakeText<15>},
        {"Buffa track list", FakeText<16>},
        {"VKontakte video player", FakeText<10>},
        {"Vimeo player", FakeText<17>},
        {"YouTube page", FakeText<18>},
        {"audioSong list", Throwing},
        {"audioContainerTrack list", FakeText<4>},
        {"Mail.Ru player settings", FakeText<kMailRuRow>},
        {"Weborama song list", FakeText<11>},
        {"Yandex.Music track data", FakeText<12>},
        {"Twitvid page", FakeText<14>},
        {"Vesti video player", FakeText<7>},
    };
    const ServiceTables& builtIn = BuiltInServiceTables();
    // A row keeps what recognises it and gets its fake, found by the row's name.
    auto fakeOf = [&](const MarkerRow* row) -> const MarkerRow* {
      for (const auto& [name, fake] : fakes)
        if (name == row->name) return &rows.emplace_back(Faked(*row, fake));
      return nullptr;
    };
    // markerRows keeps the built-in order, which decides the winning row in SetID.
    for (const MarkerRow* row : builtIn.markerRows) markerRows.push_back(fakeOf(row));
    // Services keep their labels, timers and what a completed page does; of the walks only
    // kino-live's and Facebook's are there (as fakes).
    auto fake = [&](const Service* service) {
      Service copy = *service;
      // A timer's own row is swapped for the fake with the same name, so a timer that runs its own
      // row logs that row's code.
      if (copy.timer.ownRow) copy.timer.ownRow = fakeOf(copy.timer.ownRow);
      // Every other service gets no walk, so isComplete's Walk case does nothing for it.
      copy.walk = service->name == "kino-live"  ? FakeService<'k'>
                  : service->name == "Facebook" ? FakeService<'f'>
                                                : nullptr;
      return copy;
    };
    for (const Service* service : builtIn.siteTimers) services.push_back(fake(service));
    // All services are copied before any pointer is taken, because a growing vector moves its
    // elements. timersEnd then splits the pointers back into the two tables in their built-in
    // order.
    const std::size_t timersEnd = services.size();
    for (const Service* service : builtIn.documentWalkers) services.push_back(fake(service));
    for (std::size_t i = 0; i < services.size(); ++i)
      (i < timersEnd ? siteTimers : documentWalkers).push_back(&services[i]);
    // The title rules are reused unchanged from the built-in tables.
    tables = {siteTimers, documentWalkers, markerRows, builtIn.titleRules};
  }
  std::deque<MarkerRow> rows;  // the fakes point into it
  std::vector<Service> services;
  std::vector<const Service*> siteTimers, documentWalkers;
  std::vector<const MarkerRow*> markerRows;
  ServiceTables tables;
};

// Built once on first use and shared by every test; each PageAnalysis only reads the tables.
const ServiceTables& Fakes() {
  static const FakeTables fakes;
  return fakes.tables;
}

// Records the view hooks in call order, so tests can check when the pane was emptied or its scroll
// kept.
class Pane : public LinkListView {
 public:
  std::vector<std::string> events;
  void ShowEmptyPane() override { events.push_back("empty"); }
  void SavePaneScroll() override { events.push_back("save"); }
  void RestorePaneScroll() override { events.push_back("restore"); }
};

// Requests go nowhere; tests deliver finished documents themselves through
// SecondaryDocumentComplete.
class Noop : public SecondaryDocuments {
 public:
  void Request(const SecondaryDocument&, const std::string&) override {}
};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }

  // Both addresses are set equal, so by default the browser "stays" where the command-state
  // handler last saw it, and scroll-keeping timers keep the scroll.
  void Open(std::string address) {
    analysis.CurrentPageAddress = address;
    analysis.CommandStateAddress = address;
  }
  std::vector<std::string> FiredNames() const {
    std::vector<std::string> out;
    for (const auto& f : clock.Fired()) out.push_back(std::to_string(f.atMs) + " " + f.name);
    return out;
  }
  // Adds an entry recorded against pageAddress rather than the current page, bypassing the
  // CurrentPageAddress stamp that Add applies.
  void AddStale(std::string pageAddress) {
    links.AddMediaLink("old", "", "http://media.example/old.flv", "", "", pageAddress, "-", "", true);
  }

  ProbeCache cache;
  ProbeGenerationCounter generation{0};
  Pane pane;
  LinkList links{cache, generation, pane};
  GivenPageTexts page;
  SimClock clock;
  Noop secondary;
  // Members are built in declaration order. links needs cache, generation and pane, and analysis
  // needs all the rest, so it comes last.
  PageAnalysis analysis{Fakes(), links, page, clock, secondary, pane};
};

using Strings = std::vector<std::string>;

TEST_F(DispatchTest, VkontaktePageIsAnalysedOnceAfterTwoSeconds) {
  Open("http://vkontakte.ru/audio");
  page.body = R"~(<A onclick="return operate(1,2,3,'x',4)">)~";
  analysis.DocumentComplete(false);  // a frame: nothing
  EXPECT_TRUE(clock.Idle());

  analysis.DocumentComplete(true);
  // DocumentComplete runs SetTmrCode first, which starts the vkontakte site timer PssTmr. It then
  // runs isComplete, which starts SetTmrCodeTmr. Both are due at 2000.
  EXPECT_EQ(clock.DueMs("PssTmr"), 2000);
  EXPECT_EQ(clock.DueMs("SetTmrCodeTmr"), 2000);  // isComplete names no vkontakte extractor
  clock.RunUntil(1500, analysis);
  analysis.DocumentComplete(true);  // the same page completes again
  EXPECT_EQ(clock.DueMs("PssTmr"), 2000) << "a running timer keeps its interval";
  ASSERT_TRUE(clock.RunUntilIdle(analysis));

  // SetTmrCodeTmr starts PssTmr once more; the unchanged markup is not analysed again.
  EXPECT_EQ(FiredNames(), (Strings{"2000 PssTmr", "2000 SetTmrCodeTmr", "4000 PssTmr"}));
  // Only the operate row (code 0) ran, once, with the body markup as its text.
  EXPECT_EQ(calls, (Strings{"0:" + page.body}));
  EXPECT_EQ(links.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(links.State(), LinkListState::Filled);
  // This timer keeps the pane's scroll here, so both of its runs save and restore around Upd,
  // including the second run whose unchanged text was skipped.
  EXPECT_EQ(pane.events, (Strings{"save", "restore", "save", "restore"}));
}

TEST_F(DispatchTest, UnnamedServiceClearsTheListAtOnceAndAgainAfterTwoSeconds) {
  AddStale("http://vkontakte.ru/audio");
  Open("http://unnamed.example/page");
  // SetTmrCode finds no site timer for the address and at once drops the entries of the other
  // page, showing the empty pane. isComplete then starts SetTmrCodeTmr.
  analysis.DocumentComplete(true);
  EXPECT_TRUE(links.PageLinks.Empty());
  EXPECT_EQ(links.State(), LinkListState::Emptied);
  EXPECT_EQ(pane.events, (Strings{"empty"}));

  AddStale("http://vkontakte.ru/audio");  // a late entry of the old page
  // When SetTmrCodeTmr fires at 2000, SetTmrCode drops the late entry the same way and shows the
  // empty pane again; no extractor ever runs.
  ASSERT_TRUE(clock.RunUntilIdle(analysis));
  EXPECT_EQ(FiredNames(), (Strings{"2000 SetTmrCodeTmr"}));
  EXPECT_TRUE(links.PageLinks.Empty());
  EXPECT_EQ(pane.events, (Strings{"empty", "empty"}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(DispatchTest, UnnamedServiceKeepsEntriesOfItsOwnPage) {
  Open("http://unnamed.example/page");
  // This entry belongs to the current page, so neither the immediate drop nor the timed one
  // removes it.
  AddStale("http://unnamed.example/page");
  analysis.DocumentComplete(true);
  ASSERT_TRUE(clock.RunUntilIdle(analysis));
  EXPECT_EQ(links.PageLinks.RecordCount(), 1u);
}

TEST_F(DispatchTest, YouTubeIsAnalysedFromTheSavedSource) {
  struct Case {
    std::string source, expected;
  } cases[] = {
      {"<script>var player;</script>", "18:<script>var player;</script>"},
      // earlier marker rows win over the address test
      {R"~(<a onclick="return operate(1)">)~", R"~(0:<a onclick="return operate(1)">)~"},
  };
  for (const auto& c : cases) {
    calls.clear();
    SimClock fresh;
    // Each case gets a fresh clock and a fresh analysis. YTTmr's due time is then measured from
    // zero, and there is no LastPageText left over from an earlier case.
    PageAnalysis yt{Fakes(), links, page, fresh, secondary, pane};
    yt.CurrentPageAddress = "http://www.youtube.com/watch?v=abc";
    // The body differs from the source, so the text logged by the fake shows which of the two the
    // timer read.
    page.body = "<BODY>markup</BODY>";
    page.source = c.source;
    yt.DocumentComplete(true);
    EXPECT_EQ(fresh.DueMs("YTTmr"), 2000);
    fresh.RunUntil(1999, yt);
    EXPECT_TRUE(calls.empty());
    fresh.RunUntil(2000, yt);
    EXPECT_EQ(calls, (Strings{c.expected}));
  }
}

TEST_F(DispatchTest, SetIdRunsTheFirstMatchingRow) {
  const std::string kino = "http://kino-live.org/film.html";
  struct Case {
    std::string address, text, expected;  // expected "" = nothing runs
  } cases[] = {
      {kino, R"~(x.flv" onclick="return operate)~", "13"},
      {"http://www.kino-live.org/film.html", R"~(x.flv" onclick="return operate)~", "13"},
      {"http://kino-live.example/film.html", R"~(x.flv" onclick="return operate)~", "0"},
      {"http://other.example/", R"~(x.flv" onclick="return operate)~", "0"},
      {"http://x.example/", R"~(onclick="playAudioNew onclick="return operate)~", "0"},
      {"http://x.example/", R"~(<DIV class="s-track_info onclick="playAudioNew)~", "15"},
      {"http://x.example/", R"~(loadFlashPlayer({" <DIV class="s-track_info)~", "16"},
      {"http://x.example/", R"~(document.getElementById('player_ loadFlashPlayer({")~", "10"},
      {"http://www.youtube.com/", "document.getElementById('player_1')~", "17"},
      {"http://www.youtube.com/", "<DIV class=audioSong><DIV class=audioTime>", "18"},
      {"http://x.example/", "<DIV class=audioSong><DIV class=audioTime>", "throw"},  // code 3
      {"http://x.example/", "<DIV class=audioSong> only", ""},
      {"http://x.example/", "<DIV class=audioContainerTrack><OBJECT", "4"},
      {"http://x.example/", "<DIV class=audioContainerTrack> no player", ""},
      {"http://x.example/", R"~(file: "http://a/b.flv" id="songList)~", "-10"},
      {"http://x.example/", R"~(<ul id="songList">)~", "11"},
      {"http://x.example/", "tracks:[{", "12"},
      {"http://x.example/", "return {&quot;id", "12"},
      {"http://x.example/", R"~(return {"id)~", "12"},
      {"http://twitvid.com/ABC", "plain", "14"},
      {"http://x.example/", "plain", ""},
  };
  // Only the first logged call is compared, cut at its first ":". "throw" has no ":", so find
  // returns npos and substr keeps it whole. The Mail.Ru row logs as "-10".
  for (const auto& c : cases) {
    calls.clear();
    Open(c.address);
    analysis.SetID(c.text);
    const std::string got = calls.empty() ? "" : calls.front().substr(0, calls.front().find(':'));
    EXPECT_EQ(got, c.expected) << c.address << " | " << c.text;
  }
}

TEST_F(DispatchTest, KinoLiveRowIsSkippedOnceASecondaryDocumentWasRequested) {
  Open("http://kino-live.org/film.html");
  // Marking the page as having requested its secondary document makes the kino-live row decline.
  // The text then falls through to the operate row (code 0).
  analysis.XmlRequestPage = analysis.CurrentPageAddress;
  analysis.SetID(R"~(file.flv" onclick="return operate)~");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].substr(0, 2), "0:");
}

TEST_F(DispatchTest, CodedExtractorsStartFromAnEmptyListMailRuAddsToIt) {
  Open("http://x.example/");
  AddStale("http://x.example/");
  // The Mail.Ru row adds to the listed entries, so ExtractWithRow does not clear first: the stale
  // entry plus the new one make 2.
  analysis.SetID(R"~(file: "http://a/b.flv")~");
  EXPECT_EQ(links.PageLinks.RecordCount(), 2u);
  // The Weborama row does not add to the listed entries, so the list is cleared before it runs and
  // only its own 11.flv entry is left.
  analysis.SetID("<ul id=\"songList\">");
  EXPECT_EQ(links.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(links.PageLinks.Field(0, LinkField::Address), "http://media.example/11.flv");
}

TEST_F(DispatchTest, AFailingExtractorKeepsWhatItAddedAndTheListIsShown) {
  Open("http://x.example/");
  // SetID catches the throw and keeps the entry added before it. Upd then still calls
  // RefreshAfterAnalysis, so the list is shown as filled.
  analysis.Upd("<DIV class=audioSong><DIV class=audioTime>");
  EXPECT_EQ(calls, (Strings{"throw"}));
  ASSERT_EQ(links.PageLinks.RecordCount(), 1u);
  EXPECT_EQ(links.State(), LinkListState::Filled);
  EXPECT_EQ(links.ProbedSnapshot, links.PageLinks.TextDigest()) << "the refresh ran";
}

TEST_F(DispatchTest, UpdSkipsTheSameTextUntilRefresh) {
  Open("http://x.example/");
  page.body = "<ul id=\"songList\">";
  // Upd({}) reads the body. Passing the same body explicitly next is skipped by the LastPageText
  // comparison.
  analysis.Upd({});
  analysis.Upd(page.body);
  EXPECT_EQ(calls.size(), 1u);
  analysis.Refresh();  // the menu command forgets the last text; x.example starts SetTmrCodeTmr
  analysis.Upd({});
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DispatchTest, UpdStateAfterAnAnalysisThatFoundNothing) {
  // nothing analysed before: the state stays "nothing analysed"
  Open("http://x.example/");
  // With no entries at all, this analysis that finds nothing must leave the list's state Untouched
  // and must not touch the pane.
  analysis.Upd("no markers");
  EXPECT_EQ(links.State(), LinkListState::Untouched);
  EXPECT_TRUE(pane.events.empty());

  // another page's entries: dropped, and the pane shows the empty page
  AddStale("http://y.example/");
  // The other page's entry makes this analysis different: it is dropped, and the test expects the
  // pane to have shown "empty" twice.
  analysis.Upd("still no markers");
  EXPECT_TRUE(links.PageLinks.Empty());
  EXPECT_EQ(links.State(), LinkListState::Emptied);
  EXPECT_EQ(pane.events, (Strings{"empty", "empty"}));
}

TEST_F(DispatchTest, IsCompleteChoosesByService) {
  struct Case {
    std::string address, timer;
    int dueMs;
    Strings calls;
  } cases[] = {
      {"http://kino-live.org/f.html", "", -1, {"service:k"}},
      {"http://ntv.ru/video/1", "", -1, {}},  // no extractor: nothing, not even a timer
      {"http://www.facebook.com/video", "FBookTmr", 1000, {}},
      {"http://weborama.ru/player", "WRamaTmr", 1000, {}},
      {"http://twitvid.com/X", "", -1, {"14:<BODY>twit</BODY>"}},
      {"http://unnamed.example/", "SetTmrCodeTmr", 2000, {}},
  };
  for (const auto& c : cases) {
    calls.clear();
    SimClock fresh;
    PageAnalysis pa{Fakes(), links, page, fresh, secondary, pane};
    pa.CurrentPageAddress = c.address;
    // The twitvid case analyses at once through Upd({}), which reads this body, so the fake logs
    // it.
    page.body = "<BODY>twit</BODY>";
    pa.isComplete();
    EXPECT_EQ(calls, c.calls) << c.address;
    if (!c.timer.empty()) {
      EXPECT_EQ(fresh.DueMs(c.timer), c.dueMs) << c.address;
    } else {
      EXPECT_TRUE(fresh.Idle()) << c.address;
    }
  }
}

TEST_F(DispatchTest, FacebookAndWeboramaTimersRunTheirExtraction) {
  Open("http://www.facebook.com/video");
  analysis.DocumentComplete(true);
  // Facebook's timer is due at 1000. Its run calls the service's walk and then refreshes the list,
  // so the snapshot matches the entries.
  clock.RunUntil(1000, analysis);
  EXPECT_EQ(calls, (Strings{"service:f"}));
  EXPECT_EQ(links.ProbedSnapshot, links.PageLinks.TextDigest()) << "the list was refreshed";

  calls.clear();
  Open("http://weborama.ru/player");
  page.frames = "<ul id=\"songList\">frames";
  analysis.DocumentComplete(true);
  // The clock keeps counting after the first half, so the Weborama timer is run to its due time
  // measured from NowMs.
  clock.RunUntil(clock.NowMs() + 1000, analysis);
  // Weborama's timer reads the frames source rather than the body.
  EXPECT_EQ(calls, (Strings{"11:" + page.frames}));
}

TEST_F(DispatchTest, SiteTimersAndTheirTexts) {
  struct Case {
    std::string address, timer;
    int dueMs;
    std::string expected;
  } cases[] = {
      {"http://my.mail.ru/video", "MailTmr", 2000, "12:body tracks:[{"},
      {"http://buffa.ru/", "BuffaTmr", 1000, "12:body tracks:[{"},
      {"http://music.yandex.ru/", "MusYndxTmr", 1000, "12:body tracks:[{"},
      {"http://vimeo.com/1", "VimeoTmr", 1000, "12:body tracks:[{"},
      {"http://rutube.ru/tracks/1.html", "RtTimer", 800, "12:body tracks:[{"},
      {"http://www.rutube.ru/tracks/1.html", "RtTimer", 800, "12:body tracks:[{"},
      {"http://www.youtube.com/watch", "YTTmr", 2000, "18:source tracks:[{"},
      {"http://vesti.ru/v", "VSTmr", 2000, "7:body tracks:[{ AC_FL_RunContent"},
  };
  for (const auto& c : cases) {
    calls.clear();
    SimClock fresh;
    PageAnalysis pa{Fakes(), links, page, fresh, secondary, pane};
    pa.CurrentPageAddress = c.address;
    // Vesti's row needs AC_FL_RunContent in its text, so its body differs. Every other text
    // carries only the marker that the Yandex.Music row (code 12) recognises. The "body" or
    // "source" prefix in the logged text shows which text each timer read.
    page.body = c.timer == "VSTmr" ? "body tracks:[{ AC_FL_RunContent" : "body tracks:[{";
    page.source = "source tracks:[{";
    pa.SetTmrCode(c.address);
    EXPECT_EQ(fresh.DueMs(c.timer), c.dueMs) << c.address;
    // Each case runs to exactly the timer's due time, so only that one firing is seen.
    fresh.RunUntil(c.dueMs, pa);
    EXPECT_EQ(calls, (Strings{c.expected})) << c.address;
  }
}

TEST_F(DispatchTest, VestiTimerAnalysesEveryTimeAndOnlyThePlayerPage) {
  Open("http://vesti.ru/v");
  page.body = "AC_FL_RunContent";
  analysis.TimerFired("VSTmr");
  // Firing by name calls the timer's own row directly, without the DocumentComplete path.
  analysis.TimerFired("VSTmr");
  EXPECT_EQ(calls.size(), 2u) << "VSTmr does not compare with the last text";
  page.body = "no player";
  links.PageLinks.Clear();
  // The stale entry belongs to another page. RunOwnRow drops it before testing the row, even
  // though the row then declines this body.
  AddStale("http://elsewhere.example/");
  analysis.TimerFired("VSTmr");
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(links.PageLinks.Empty()) << "the other page's entries are dropped";
}

TEST_F(DispatchTest, RutubeKeepsThePaneScrollOnlyWhereTheBrowserStands) {
  Open("http://rutube.ru/tracks/1.html");
  analysis.TimerFired("RtTimer");
  EXPECT_EQ(pane.events, (Strings{"save", "restore"}));
  pane.events.clear();
  // The browser now stands elsewhere than the current page, so the keep-while-the-browser-stays
  // rule no longer saves or restores the scroll.
  analysis.CommandStateAddress = "http://rutube.ru/tracks/2.html";
  page.body = "changed";
  analysis.TimerFired("RtTimer");
  EXPECT_EQ(pane.events, Strings{});
}

TEST_F(DispatchTest, BrowserEventsStartTheChooserTimer) {
  Open("https://secure.example/");
  analysis.CommandStateChanged();
  EXPECT_TRUE(clock.Idle()) << "only http:// pages";
  analysis.DownloadComplete();
  EXPECT_EQ(clock.DueMs("SetTmrCodeTmr"), 2000);
  clock.Stop("SetTmrCodeTmr");
  Open("http://x.example/");
  analysis.CommandStateChanged();
  EXPECT_EQ(clock.DueMs("SetTmrCodeTmr"), 2000);
}

TEST_F(DispatchTest, BadBrowserNoticeIsHiddenOncePerVkontakteAddress) {
  struct Case {
    std::string address;
    std::size_t divs, noticeAt;
    bool hidden;
  } cases[] = {
      {"http://vkontakte.ru/id1", 10, 3, true},
      {"http://vkontakte.ru/id1", 150, 100, true},   // the 101st DIV is the last one looked at
      {"http://vkontakte.ru/id1", 150, 119, false},  // the 120th is not
      {"http://other.example/", 10, 3, false},
  };
  for (const auto& c : cases) {
    GivenPageTexts p;
    p.divIds.assign(c.divs, "x");
    // Only one DIV carries the notice id, so at most one hide can be recorded.
    p.divIds[c.noticeAt] = "bad_browser";
    SimClock fresh;
    PageAnalysis pa{Fakes(), links, p, fresh, secondary, pane};
    pa.CurrentPageAddress = c.address;
    // TitleChanged after DocumentComplete would try again, but BadBrowserPage already equals the
    // address, so hiddenDivs keeps a single index. other.example belongs to no service that hides
    // the notice.
    pa.DocumentComplete(true);
    pa.TitleChanged();
    EXPECT_EQ(p.hiddenDivs.size(), c.hidden ? 1u : 0u) << c.divs << " " << c.noticeAt;
    EXPECT_EQ(pa.BadBrowserPage, c.hidden ? c.address : "");
  }
}

TEST_F(DispatchTest, SecondaryDocumentsGoToTheHandlerOfTheirTag) {
  // SecondaryDocumentComplete calls the document's own read function directly. kUnread has none,
  // so it is passed over without error.
  constexpr SecondaryDocument kFeed{.name = "feed", .reportedTag = 2, .read = FakeSecondary};
  constexpr SecondaryDocument kUnread{.name = "unread", .reportedTag = 5};
  analysis.SecondaryDocumentComplete(kFeed, "<uid>1</uid>");
  analysis.SecondaryDocumentComplete(kUnread, "<media url=\"x\">");  // no handler
  EXPECT_EQ(calls, (Strings{"secondary:<uid>1</uid>"}));
}

}  // namespace
}  // namespace korvane
