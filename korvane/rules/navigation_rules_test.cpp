/*
 * Tests NavigationRules and PageStartGate through their public calls and flags alone. Most cases
 * build a fresh NavigationRules, so neither CatchNextNavigation nor LetNextWindowOpen carries over
 * from another case. The catch flow is NewWindow returning Catch, then BeforeNavigate acting as
 * the catcher's own navigation, which uses the catch up. BeforePageNavigate stands for the page
 * browser and leaves a waiting catch alone. PageStartGate gets time points built on a
 * default-constructed epoch, so no clock is read.
 */
#include "korvane/rules/navigation_rules.h"

#include <gtest/gtest.h>

namespace korvane::rules {
namespace {

using K = NavigationDecision::Kind;

TEST(NavigationRules, InterceptedExtensionsGoToTheDownloader) {
  // Matching ignores letter case, and a query after the file name leaves the address
  // unintercepted, as the "?x=1" case shows.
  struct Case {
    const char* address;
    bool intercepted;
  } cases[] = {
      {"http://t.test/file.torrent", true},
      {"http://t.test/FILE.TORRENT", true},
      {"http://t.test/a.ator", true},
      {"http://t.test/a.atorrent", true},
      {"http://t.test/pic.png", true},
      {"http://t.test/pic.BMP", true},
      {"http://t.test/a.torrent?x=1", false},
      {"http://t.test/index.html", false},
      {"http://t.test/dir.png/page", false},  // "/" after the point: extension ".png/page"
      {"http://t.test:80/a", false},          // ".test:80/a" holds a colon
      {"c:\\x.png\\y", false},
  };
  for (const auto& c : cases) {
    NavigationRules rules;
    // Set before each call so the test can see a hand-off to the downloader clear it.
    rules.CatchNextNavigation = true;
    // true marks a top-level navigation, the only kind handed over by its extension.
    auto d = rules.BeforeNavigate(c.address, true, "http://t.test/");
    EXPECT_EQ(d.kind == K::HandToDownloader, c.intercepted) << c.address;
    if (c.intercepted) {
      EXPECT_FALSE(rules.CatchNextNavigation);
      EXPECT_EQ(d.address, c.address);
    }
  }
}

TEST(NavigationRules, OnlyTopLevelNavigationsGoToTheDownloader) {
  // A hidden frame of the page (or of the catcher) loading a torrent starts nothing.
  NavigationRules rules;
  // false marks a frame's navigation, which proceeds in both browsers even for a torrent.
  EXPECT_EQ(rules.BeforePageNavigate("http://t.test/evil.torrent", false, "http://t.test/").kind, K::Proceed);
  EXPECT_EQ(rules.BeforeNavigate("http://t.test/evil.torrent", false, "http://t.test/").kind, K::Proceed);
  EXPECT_EQ(rules.BeforePageNavigate("http://t.test/evil.torrent", true, "http://t.test/").kind,
            K::HandToDownloader);
}

TEST(NavigationRules, OnlyTheCatchersOwnNavigationTakesTheCaughtWindow) {
  // window.open('about:blank') shows no navigation: the page's next ones, its frames' too, go
  // on as usual and leave the catch to the catcher.
  NavigationRules rules;
  // The catch armed here must survive the page's own navigations below.
  ASSERT_EQ(rules.NewWindow("http://page.test/"), NewWindowDecision::Catch);
  EXPECT_EQ(rules.BeforePageNavigate("http://page.test/frame.html", false, "http://page.test/").kind,
            K::Proceed);
  EXPECT_EQ(rules.BeforePageNavigate("http://page.test/next.html", true, "http://page.test/").kind,
            K::Proceed);
  // The downloader rule still applies to page navigations while a catch waits, and it does not use
  // the catch up.
  EXPECT_EQ(rules.BeforePageNavigate("http://page.test/a.torrent", true, "http://page.test/").kind,
            K::HandToDownloader);
  EXPECT_TRUE(rules.CatchNextNavigation);
  // Only the catcher's BeforeNavigate turns the waiting catch into a new window.
  const auto d = rules.BeforeNavigate("http://other.test/x", true, "http://page.test/");
  EXPECT_EQ(d.kind, K::OpenInNewWindow);
  EXPECT_FALSE(rules.CatchNextNavigation);
}

TEST(PageStartGate, AtMostOneStartASecond) {
  using namespace std::chrono_literals;
  const PageStartGate::Clock::time_point t0{};
  PageStartGate gate;
  // Worked steps: 0 ms is allowed; 10 and 999 ms fall within the second after it; 1000 ms, exactly
  // kInterval later, is allowed; 1500 is only 500 after that; 2999 is 1999 after the last allowed
  // start, and it would be refused if the refused 1500 counted as a start.
  struct Step {
    std::chrono::milliseconds at;
    bool allowed;
  } steps[] = {{0ms, true}, {10ms, false}, {999ms, false}, {1000ms, true}, {1500ms, false}, {2999ms, true}};
  for (const auto& s : steps) EXPECT_EQ(gate.Allow(t0 + s.at), s.allowed) << s.at.count();
}

TEST(NavigationRules, CaughtWindowOpensANewProgramWindow) {
  NavigationRules rules;
  EXPECT_EQ(rules.NewWindow("http://page.test/"), NewWindowDecision::Catch);
  // The caught window's navigation opens its target in a program window with the address
  // unchanged, and it clears the catch.
  auto d = rules.BeforeNavigate("http://other.test/x", true, "http://page.test/");
  EXPECT_EQ(d.kind, K::OpenInNewWindow);
  EXPECT_EQ(d.address, "http://other.test/x");
  EXPECT_FALSE(rules.CatchNextNavigation);
  // The next navigation of the page itself goes on.
  EXPECT_EQ(rules.BeforeNavigate("http://other.test/y", true, "http://page.test/").kind, K::Proceed);
}

TEST(NavigationRules, BlankCatcherStaysInvisibleAndLetsTheNextWindowOpen) {
  for (const char* first :
       {"about:blank", "http://www.dilandau.eu/listen/1", "http://tv.corbina.ru/flashplayer?a"}) {
    NavigationRules rules;
    ASSERT_EQ(rules.NewWindow("http://page.test/"), NewWindowDecision::Catch);
    // A first catcher navigation to any of these three addresses opens nothing; instead it grants
    // LetNextWindowOpen.
    EXPECT_EQ(rules.BeforeNavigate(first, true, "http://page.test/").kind, K::Proceed) << first;
    EXPECT_TRUE(rules.LetNextWindowOpen);
    // The grant covers one window: it is spent here, and the following NewWindow catches again.
    EXPECT_EQ(rules.NewWindow("http://page.test/"), NewWindowDecision::LeaveToBrowser);
    EXPECT_FALSE(rules.LetNextWindowOpen);
    EXPECT_EQ(rules.NewWindow("http://page.test/"), NewWindowDecision::Catch);
  }
  // Any navigation clears the permission.
  NavigationRules rules;
  rules.LetNextWindowOpen = true;
  // No catch is pending here, yet this navigation still clears the flag.
  rules.BeforeNavigate("http://page.test/2", true, "http://page.test/");
  EXPECT_EQ(rules.NewWindow("http://page.test/"), NewWindowDecision::Catch);
}

TEST(NavigationRules, DilandauDownloadPagesKeepTheirWindows) {
  NavigationRules rules;
  // A download page under this host and path keeps its window: the browser opens it and no catch
  // is armed.
  EXPECT_EQ(rules.NewWindow("http://www.dilandau.eu/download_music/a.html"),
            NewWindowDecision::LeaveToBrowser);
  EXPECT_FALSE(rules.CatchNextNavigation);
}

TEST(NavigationRules, FacebookOtherVideoOpensInANewWindow) {
  // The current page shows video 111, so only a top-level navigation to a different id opens a new
  // window.
  const char* page = "http://www.facebook.com/video/video.php?v=111&ref=a";
  struct Case {
    const char* target;
    bool topLevel;
    K kind;
    const char* opened;
  } cases[] = {
      {"http://www.facebook.com/video/video.php?v=222", true, K::OpenInNewWindow,
       "http://www.facebook.com/video/video.php?v=222"},
      {"http://www.facebook.com/video/video.php?v=111&extra=1", true, K::Proceed, ""},
      {"http://www.facebook.com/video/video.php?v=222", false, K::Proceed, ""},
      {"http://www.facebook.com/profile.php", true, K::Proceed, ""},
      {"http://www.facebook.com/home.php#!/video/video.php?v=333 ", true, K::OpenInNewWindow,
       "http://www.facebook.com/video/video.php?v=333"},
  };
  for (const auto& c : cases) {
    NavigationRules rules;
    // The same id with more parameters, a frame, and a non-video page all proceed; a hash-bang
    // target opens as the plain video address, without its trailing space.
    auto d = rules.BeforeNavigate(c.target, c.topLevel, page);
    EXPECT_EQ(d.kind, c.kind) << c.target;
    if (c.kind == K::OpenInNewWindow) {
      EXPECT_EQ(d.address, c.opened);
    }
  }
  // The hash-bang rewrite applies to the current address too: same video, no new window.
  NavigationRules rules;
  EXPECT_EQ(rules
                .BeforeNavigate("http://www.facebook.com/#!/video/video.php?v=5&a", true,
                                "http://www.facebook.com/x#!/video/video.php?v=5")
                .kind,
            K::Proceed);
}

}  // namespace
}  // namespace korvane::rules
