// Which of the profile's cookies a request carries, asked of libcurl's cookie engine against a
// loopback server that answers with the Cookie header it received.
#include "korvane/transfer/request_cookies.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "korvane/transfer/http_client.h"
#include "tests/support/nginx_fixture.h"

namespace korvane {
namespace {

// libcurl's write callback: appends each chunk of the body to the std::string given as
// CURLOPT_WRITEDATA and returns the full byte count, since any other count makes libcurl fail the
// transfer.
std::size_t Append(char* data, std::size_t size, std::size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// The cookies the last hop received, sorted: their order is libcurl's.
std::string CookiesSent(const testing::NginxServer& server, const std::string& host, const std::string& path,
                        const std::vector<BrowserCookie>& cookies) {
  HttpOptions http;
  // Every test host name resolves to the loopback server, so the cookie engine sees distinct
  // domains while one server answers them all.
  for (const char* name : {"site.test", "cdn.site.test", "x.cdn.site.test", "evilsite.test", "one.test", "two.test"})
    http.resolve.push_back(server.ResolveEntry(name));
  CurlHandle handle(http);
  std::string body;
  curl_easy_setopt(handle.get(), CURLOPT_URL, server.UrlFor(host, path).c_str());
  // Redirects are followed so the /hop case reaches its second host; the echoed body then holds
  // only the Cookie header of that last hop.
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
  ApplyCookies(handle.get(), cookies);
  // A failed transfer gives a text no case expects, so the comparison fails instead of passing on
  // an empty body.
  if (curl_easy_perform(handle.get()) != CURLE_OK) return "(failed)";
  std::vector<std::string> sent;
  // The echoed header is split at "; ", so "a=1; host=2" becomes {"a=1", "host=2"}; an empty body
  // gives no entries and an empty result.
  for (std::string_view rest = body; !rest.empty();) {
    const auto end = rest.find("; ");
    sent.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
  }
  std::sort(sent.begin(), sent.end());
  std::string out;
  for (const std::string& s : sent) out += (out.empty() ? "" : " ") + s;
  return out;
}

TEST(RequestCookies, EachRequestAndEachRedirectHopGetsItsOwnCookies) {
  testing::NginxServer server(
      "default_type text/plain;\n"
      "location = /hop { return 302 http://two.test:$server_port/echo; }\n"
      "location / { return 200 \"$http_cookie\"; }\n");
  ASSERT_TRUE(server.Start()) << server.Error();
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  // For cdn.site.test/v/m.m3u8 only a, host and deep fit: sec is Secure over plain http, old
  // expired a second ago, bad is dropped for the ';' in its value, and the rest belong to other
  // domains.
  const std::vector<BrowserCookie> cookies = {
      {.name = "a", .value = "1", .domain = ".site.test", .path = "/"},
      {.name = "host", .value = "2", .domain = "cdn.site.test", .path = "/", .hostOnly = true},
      {.name = "sec", .value = "3", .domain = ".site.test", .path = "/", .secure = true},
      {.name = "old", .value = "4", .domain = ".site.test", .path = "/", .expiresAt = now - 1},
      {.name = "deep", .value = "5", .domain = ".site.test", .path = "/v"},
      {.name = "bad", .value = "x;admin=1", .domain = ".site.test", .path = "/"},
      {.name = "other", .value = "6", .domain = "evilsite.test", .path = "/"},
      {.name = "later", .value = "7", .domain = "evilsite.test", .path = "/", .expiresAt = now + 3600},
      {.name = "first", .value = "8", .domain = "one.test", .path = "/", .hostOnly = true},
      {.name = "second", .value = "9", .domain = ".two.test", .path = "/"},
  };
  // x.cdn.site.test misses the host-only cookie of cdn.site.test, and evilsite.test gets none of
  // .site.test's cookies because domains match by whole labels, not by text suffix.
  const struct {
    const char* host;
    const char* path;
    const char* sent;
  } cases[] = {
      {"cdn.site.test", "/v/m.m3u8", "a=1 deep=5 host=2"},
      {"cdn.site.test", "/video/x.ts", "a=1 host=2"},  // "/v" is not a prefix of "/video" by segments
      {"x.cdn.site.test", "/video/x.ts", "a=1"},
      {"site.test", "/", "a=1"},
      {"evilsite.test", "/", "later=7 other=6"},
      {"one.test", "/echo", "first=8"},
      // The redirect's second host gets its own cookies, never the first host's.
      {"one.test", "/hop", "second=9"},
  };
  for (const auto& c : cases) EXPECT_EQ(CookiesSent(server, c.host, c.path, cookies), c.sent) << c.host << c.path;
}

TEST(RequestCookies, FileLinesLeaveOutWhatCouldBreakThem) {
  // Traced with now = 1000: a gets path "/" and, without hostOnly, a dotted domain and TRUE; h
  // keeps site.test with FALSE; gone expired at 100; the empty name, the tab, the CR LF and the
  // newline in the domain drop theirs; "." is empty once its dot goes.
  const std::vector<BrowserCookie> cookies = {
      {.name = "a", .value = "1", .domain = ".site.test", .path = ""},
      {.name = "h", .value = "2", .domain = "site.test", .path = "/p", .secure = true, .hostOnly = true,
       .expiresAt = 2'000'000'000},
      {.name = "gone", .value = "3", .domain = "site.test", .path = "/", .expiresAt = 100},
      {.name = "", .value = "4", .domain = "site.test", .path = "/"},
      {.name = "t", .value = "5\tX", .domain = "site.test", .path = "/"},
      {.name = "n", .value = "6\r\nX-Injected: 1", .domain = "site.test", .path = "/"},
      {.name = "d", .value = "7", .domain = "site.test\n#", .path = "/"},
      {.name = "e", .value = "8", .domain = ".", .path = "/"},
  };
  const std::vector<std::string> lines = {
      ".site.test\tTRUE\t/\tFALSE\t0\ta\t1",
      "site.test\tFALSE\t/p\tTRUE\t2000000000\th\t2",
  };
  EXPECT_EQ(CookieFileLines(cookies, 1000), lines);
}

}  // namespace
}  // namespace korvane
