#pragma once
// The profile's cookies on requests made outside the engine (downloads, streams, probes): handed
// to libcurl's own cookie engine, which picks for every request, and for every hop of a
// redirect, the cookies whose domain, path, Secure flag and expiry fit that hop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;

namespace korvane {

// A cookie of the profile, as the engine's cookie store gives it.
struct BrowserCookie {
  std::string name, value, domain, path;
  bool secure = false;
  bool hostOnly = false;       // set without a Domain attribute: that host only
  std::int64_t expiresAt = 0;  // seconds since the epoch; 0 for a session cookie
};

// A copy of the profile's cookies that worker threads may read while the UI thread moves on.
using CookieSnapshot = std::shared_ptr<const std::vector<BrowserCookie>>;

// The cookies in libcurl's cookie-file format, one line each; those expired at `now` and those
// whose fields could end the line, the header or start another cookie are left out.
std::vector<std::string> CookieFileLines(const std::vector<BrowserCookie>& cookies, std::int64_t now);

// Starts the handle's cookie engine with these cookies (the current time decides expiry; with
// none left, no engine starts and nothing is sent). The engine outlives curl_easy_reset, and answers' Set-Cookie go into it for later hops; none of
// that reaches the profile.
void ApplyCookies(CURL* handle, const std::vector<BrowserCookie>& cookies);

}  // namespace korvane
