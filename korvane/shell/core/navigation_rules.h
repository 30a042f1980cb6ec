#pragma once
// The page browser's navigation rules: which addresses go to the downloader instead of the
// browser, how a page's request for a new window becomes a new program window, and the
// Facebook video rule. Shared by the page browser and the hidden pop-up catcher.
#include <string>
#include <string_view>

namespace korvane::shell {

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

  // BeforeNavigate2 of the page browser or the pop-up catcher. topLevel: the navigation is the
  // top-level one of its browser.
  NavigationDecision BeforeNavigate(std::string_view address, bool topLevel,
                                    std::string_view currentPageAddress);
  // NewWindow2. On Catch the caller replaces the pop-up catcher and bumps the probe generation.
  NewWindowDecision NewWindow(std::string_view currentPageAddress);
};

}  // namespace korvane::shell
