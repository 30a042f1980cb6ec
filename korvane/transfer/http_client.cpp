#include "korvane/transfer/http_client.h"

#include "common/maker_site.h"

#include <curl/curl.h>

#include <mutex>

namespace korvane {
namespace {

std::string HostOf(const std::string& entry) { return entry.substr(0, entry.find(':')); }

}  // namespace

// curl_global_init is not thread-safe; run it once before the first handle.
void CurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string ProgramUserAgent() {
  return "Mozilla/4.0 (compatible; Windows NT 5.1; <a href=\"" + std::string(MakerSite) + "/\">Dramlet</a>)";
}

CurlHandle::CurlHandle(const HttpOptions& options, CURLSH* share) : options_(options), share_(share) {
  CurlGlobalInit();
  curl_ = curl_easy_init();
  userAgent_ = ProgramUserAgent();
  for (const auto& r : options_.resolve) {
    resolve_ = curl_slist_append(resolve_, r.c_str());
    if (!noProxy_.empty()) noProxy_ += ",";
    noProxy_ += HostOf(r);
  }
  Apply();
}

CurlHandle::~CurlHandle() {
  if (curl_) curl_easy_cleanup(curl_);
  curl_slist_free_all(resolve_);
}

void CurlHandle::Reset() {
  if (!curl_) return;
  curl_easy_reset(curl_);
  Apply();
}

void CurlHandle::Apply() {
  if (!curl_) return;
  curl_easy_setopt(curl_, CURLOPT_USERAGENT, userAgent_.c_str());
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
  // Addresses come from web pages: never let one reach a local file or another protocol.
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, options_.stallSeconds);
  // HTTP/2 where TLS offers it: a transfer ended early then resets only its stream and the
  // connection stays for the next request. Plain http stays HTTP/1.1.
  curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  if (!options_.caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, options_.caFile.c_str());
  if (share_) curl_easy_setopt(curl_, CURLOPT_SHARE, share_);
  if (resolve_) {
    curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolve_);
    curl_easy_setopt(curl_, CURLOPT_NOPROXY, noProxy_.c_str());
  }
}

std::string ResolveLocation(const std::string& base, const std::string& location) {
  if (location.empty()) return {};
  CURLU* u = curl_url();
  if (!u) return {};
  std::string out;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        (std::string_view(scheme) == "http" || std::string_view(scheme) == "https") &&
        curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK)
      out = full;
    curl_free(scheme);
    curl_free(full);
  }
  curl_url_cleanup(u);
  return out;
}

}  // namespace korvane
