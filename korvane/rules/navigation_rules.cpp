/*
 * Decides what the browser does before a navigation and before a new window opens. NavigationRules
 * carries two flags between calls. NewWindow arms CatchNextNavigation, and the next BeforeNavigate
 * consumes it. That navigation either lets the window open, by setting LetNextWindowOpen for the
 * following NewWindow, or becomes OpenInNewWindow. Top-level addresses with intercepted extensions
 * go to the downloader, and a changed video under FacebookWebHost opens a new window.
 * PageStartGate spaces page starts at least kInterval apart.
 */
#include "korvane/rules/navigation_rules.h"

#include <array>

#include "common/maker_site.h"
#include "common/text.h"
#include "korvane/analysis/service_hosts.h"

namespace korvane::rules {
namespace {

// Returns std::string so the host can be joined to string literals with "+".
std::string Host(std::string_view host) { return std::string(host); }

// "http://" + host + "/" + the trimmed text after the first "#!/".
std::string FacebookHashBang(std::string_view address) {
  const auto pos = address.find("#!/");
  const std::string_view rest = pos == std::string_view::npos ? std::string_view{} : address.substr(pos + 3);
  return "http://" + Host(FacebookWebHost) + "/" + std::string(Trimmed(rest));
}

// Cuts at the first '&', so "...video.php?v=1&ref=x" equals "...video.php?v=1".
std::string_view BeforeAmpersand(std::string_view s) {
  const auto pos = s.find('&');
  return Trimmed(pos == std::string_view::npos ? s : s.substr(0, pos));
}

}  // namespace

std::string AddressExtension(std::string_view address) {
  const auto dot = address.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = address.substr(dot);
  if (ext.find_first_of(":\\") != std::string_view::npos) return {};
  return AsciiLowerCase(ext);
}

// Exact match only, so the caller must pass a lower-cased extension including its dot.
bool IsInterceptedExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 5> kExtensions = {".ator", ".atorrent", ".png", ".bmp",
                                                                  ".torrent"};
  for (auto e : kExtensions)
    if (ext == e) return true;
  return false;
}

NavigationDecision NavigationRules::BeforeNavigate(std::string_view address, bool topLevel,
                                                   std::string_view current) {
  return Decide(address, topLevel, current, true);
}

NavigationDecision NavigationRules::BeforePageNavigate(std::string_view address, bool topLevel,
                                                       std::string_view current) {
  return Decide(address, topLevel, current, false);
}

NavigationDecision NavigationRules::Decide(std::string_view address, bool topLevel, std::string_view current,
                                           bool catcher) {
  // Cleared on every decision, so permission to let a window open lasts only until the next
  // navigation.
  LetNextWindowOpen = false;
  if (topLevel && IsInterceptedExtension(AddressExtension(address))) {
    // The caught window's navigation went to the downloader, so the catch is dropped and is not
    // applied to a later navigation.
    if (catcher) CatchNextNavigation = false;
    return {NavigationDecision::HandToDownloader, std::string(address)};
  }
  // Only BeforeNavigate consumes the flag; BeforePageNavigate leaves it set.
  if (catcher && CatchNextNavigation) {
    CatchNextNavigation = false;
    const std::string dilandau = "http://" + Host(DilandauWebHost) + "/listen";
    const std::string corbina = "http://" + Host(CorbinaTvWebHost) + "/flashplayer";
    // Nothing is redirected for these addresses. LetNextWindowOpen makes the next NewWindow return
    // LeaveToBrowser.
    if (address == "about:blank" || address.starts_with(dilandau) || address.starts_with(corbina)) {
      LetNextWindowOpen = true;
      return {};
    }
    return {NavigationDecision::OpenInNewWindow, std::string(address)};
  }
  const std::string facebook = "http://" + Host(FacebookWebHost);
  if (current.starts_with(facebook) && topLevel) {
    std::string oldAddress(current), newAddress(address);
    if (newAddress.find("#!/") != std::string::npos) {
      oldAddress = FacebookHashBang(oldAddress);
      newAddress = FacebookHashBang(newAddress);
    }
    // A new window opens only when the video address, up to its first '&', differs from the
    // current one's.
    if (newAddress.starts_with(facebook + "/video/video.php?v=") &&
        BeforeAmpersand(newAddress) != BeforeAmpersand(oldAddress))
      return {NavigationDecision::OpenInNewWindow, newAddress};
  }
  return {};
}

NewWindowDecision NavigationRules::NewWindow(std::string_view current) {
  if (LetNextWindowOpen) {
    LetNextWindowOpen = false;
    return NewWindowDecision::LeaveToBrowser;
  }
  // Windows opened from this page are left to the browser without arming the catch.
  if (current.starts_with("http://" + Host(DilandauWebHost) + "/download_music"))
    return NewWindowDecision::LeaveToBrowser;
  CatchNextNavigation = true;
  return NewWindowDecision::Catch;
}

bool PageStartGate::Allow(Clock::time_point now) {
  // The first call is always allowed. Later calls are allowed only once kInterval has passed since
  // the last allowed call, and a refused call does not move that time.
  if (last_ && now - *last_ < kInterval) return false;
  last_ = now;
  return true;
}

}  // namespace korvane::rules
