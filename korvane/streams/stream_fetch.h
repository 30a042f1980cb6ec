#pragma once
// Fetching a stream's manifests the way the page's player does: its user agent, the page as
// referrer, the cookies of each request's host.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "korvane/streams/manifest.h"
#include "korvane/transfer/http_client.h"
#include "korvane/transfer/request_cookies.h"

namespace korvane::streams {

struct FetchContext {
  HttpOptions http;
  std::string userAgent;  // empty: the program's own
  std::string referrer;
  // The profile's cookies, each request and each redirect hop getting those that fit it; null
  // for none.
  CookieSnapshot cookies;
};

// Sets the context's request fields for `address` on a handle, redirects followed over http(s).
void ApplyStreamRequest(CurlHandle& handle, const std::string& address, const FetchContext& context);

struct FetchedManifest {
  std::string body;
  std::string finalAddress;  // after redirects: relative addresses resolve against it
  std::string contentType;
};

// A 200 answer of at most MaxManifestBytes; a failure, with the reason, otherwise.
Result<FetchedManifest> FetchManifest(const std::string& address, const FetchContext& context);

// The manifest at `address` parsed, every HLS variant's media playlists (and its joined audio
// rendition's) fetched, the variants in listing order.
Result<std::vector<Variant>> LoadStream(const std::string& address, const FetchContext& context);

}  // namespace korvane::streams
