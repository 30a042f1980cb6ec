#pragma once
// The libcurl settings probing and downloading share: the program's user agent, no automatic
// redirects, http and https only, loopback name overrides for tests.
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;
typedef void CURLSH;
struct curl_slist;

namespace korvane {

// "Mozilla/4.0 (compatible; Windows NT 5.1; <a href="SITE">Dramlet</a>)".
std::string ProgramUserAgent();

struct HttpOptions {
  // libcurl resolve entries "HOST:PORT:ADDRESS"; those hosts also bypass any proxy.
  std::vector<std::string> resolve;
  long connectTimeoutSeconds = 30;
  // A transfer slower than 1 byte/s for this long is given up.
  long stallSeconds = 30;
  // A PEM file of certificates trusted beside the system's own; empty for none.
  std::string caFile;
};

// curl_global_init, once per process, before the first handle or share.
void CurlGlobalInit();

// One easy handle with the shared settings; owns the resolve list it hands to libcurl.
class CurlHandle {
 public:
  // share, when given, must outlive the handle.
  explicit CurlHandle(const HttpOptions& options, CURLSH* share = nullptr);
  ~CurlHandle();
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  CURL* get() const { return curl_; }
  bool ok() const { return curl_ != nullptr; }
  // Back to the shared settings (callbacks and per-request options cleared).
  void Reset();

 private:
  void Apply();
  CURL* curl_ = nullptr;
  curl_slist* resolve_ = nullptr;
  std::string noProxy_;
  std::string userAgent_;
  HttpOptions options_;
  CURLSH* share_ = nullptr;
};

// The absolute address `location` names, relative to `base`; empty when it is not a usable
// http or https address.
std::string ResolveLocation(const std::string& base, const std::string& location);

}  // namespace korvane
