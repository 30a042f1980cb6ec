#pragma once
// The page browser's navigation rules: which addresses go to the downloader instead of the
// browser, how a page's request for a new window becomes a new program window, and the
// Facebook video rule. Shared by the page browser and the hidden pop-up catcher.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::rules {

// ".torrent" for "http://x/a.TORRENT"; empty when the address has no extension.
std::string AddressExtension(std::string_view address);
bool IsInterceptedExtension(std::string_view extension);

struct NavigationDecision {
  enum Kind { Proceed, HandToDownloader, OpenInNewWindow } kind = Proceed;
  std::string address;  // for HandToDownloader and OpenInNewWindow
};

enum class NewWindowDecision { LeaveToBrowser, Catch };

class NavigationRules {
 public:
  bool CatchNextNavigation = false;
  bool LetNextWindowOpen = false;

  // BeforeNavigate2 of the pop-up catcher. topLevel: the navigation is the top-level one of its
  // browser; only those go to the downloader by their extension (a hidden frame must not start
  // a program).
  NavigationDecision BeforeNavigate(std::string_view address, bool topLevel,
                                    std::string_view currentPageAddress);
  // BeforeNavigate2 of the page browser: the same rules, except that a caught window waits for
  // the catcher's own navigation (the page's next one, or a frame's, is not the caught window's).
  NavigationDecision BeforePageNavigate(std::string_view address, bool topLevel,
                                        std::string_view currentPageAddress);
  // NewWindow2. On Catch the caller replaces the pop-up catcher and bumps the probe generation.
  NewWindowDecision NewWindow(std::string_view currentPageAddress);

 private:
  NavigationDecision Decide(std::string_view address, bool topLevel, std::string_view current, bool catcher);
};

// Programs a page starts without the user choosing them in our own windows (its clicks, its
// navigations): at most one a second, so a page cannot start a burst of them.
class PageStartGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kInterval = std::chrono::seconds(1);
  // True, and counted, when the last start allowed is at least kInterval before now.
  bool Allow(Clock::time_point now);

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace korvane::rules
