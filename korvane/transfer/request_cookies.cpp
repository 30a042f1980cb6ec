#include "korvane/transfer/request_cookies.h"

#include <curl/curl.h>

#include <ctime>

namespace korvane {

std::vector<std::string> CookieFileLines(const std::vector<BrowserCookie>& cookies, std::int64_t now) {
  std::vector<std::string> lines;
  for (const BrowserCookie& c : cookies) {
    if (c.expiresAt != 0 && c.expiresAt <= now) continue;
    if (c.name.empty() || (c.name + c.value).find_first_of(";\t\r\n") != std::string::npos) continue;
    if ((c.domain + c.path).find_first_of("\t\r\n") != std::string::npos) continue;
    std::string domain = c.domain;
    if (domain.starts_with('.')) domain.erase(0, 1);
    if (domain.empty()) continue;
    // The file format says "this host only" by the second field; a leading dot says the opposite.
    const bool subdomains = !c.hostOnly;
    std::string line = (subdomains ? "." : "") + domain;
    line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += c.path.empty() ? "/" : c.path;
    line += c.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(c.expiresAt) + "\t" + c.name + "\t" + c.value;
    lines.push_back(std::move(line));
  }
  return lines;
}

void ApplyCookies(CURL* handle, const std::vector<BrowserCookie>& cookies) {
  // Each line starts the cookie engine by itself. An empty CURLOPT_COOKIEFILE would too, but
  // libcurl keeps that name until a transfer loads it, so a handle closed unused leaks it.
  for (const std::string& line : CookieFileLines(cookies, static_cast<std::int64_t>(std::time(nullptr))))
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
}

}  // namespace korvane
