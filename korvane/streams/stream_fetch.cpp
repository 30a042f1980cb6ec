/*
 * Fetches manifests with libcurl using the page's user agent, referrer and cookies, then turns a
 * stream address into ordered variants. LoadStream calls FetchManifest for the top manifest and
 * parses it as HLS or DASH by its content. For an HLS master it fetches each variant's media
 * playlist and audio rendition once, sharing them through a map. ApplyStreamRequest is the common
 * request setup that segment downloads reuse.
 */
#include "korvane/streams/stream_fetch.h"

#include <curl/curl.h>

#include <map>

#include "common/text.h"
#include "korvane/streams/dash_parser.h"
#include "korvane/streams/hls_parser.h"
#include "korvane/streams/variant_listing.h"

namespace korvane::streams {
namespace {

struct Body {
  std::string text;
  bool tooLarge = false;
};

// Returning fewer bytes than given makes libcurl abort the transfer; tooLarge lets FetchManifest
// report the size rather than libcurl's write error.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t n = size * count;
  if (body->text.size() + n > MaxManifestBytes) {
    body->tooLarge = true;
    return 0;
  }
  body->text.append(data, n);
  return n;
}

bool LooksLikeHls(std::string_view body) {
  // A UTF-8 byte-order mark and leading whitespace are skipped before looking for the HLS header
  // tag; any other body goes to the DASH parser.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  return TrimmedWhitespace(body).starts_with("#EXTM3U");
}

}  // namespace

void ApplyStreamRequest(CurlHandle& handle, const std::string& address, const FetchContext& context) {
  CURL* c = handle.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  if (!context.userAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, context.userAgent.c_str());
  if (!context.referrer.empty()) curl_easy_setopt(c, CURLOPT_REFERER, context.referrer.c_str());
  // The cookie engine works out each hop's cookies, so a redirect to another host never
  // carries the first host's.
  if (context.cookies) ApplyCookies(c, *context.cookies);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Redirects stay on http and https for at most 10 hops, and credentials are not passed to a
  // different host a redirect leads to.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
}

Result<FetchedManifest> FetchManifest(const std::string& address, const FetchContext& context) {
  CurlHandle handle(context.http);
  if (!handle.ok()) return Failure("libcurl could not start");
  Body body;
  ApplyStreamRequest(handle, address, context);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
  const CURLcode rc = curl_easy_perform(handle.get());
  // Checked before rc, because the abort from WriteBody also makes curl_easy_perform fail.
  if (body.tooLarge) return Failure("manifest larger than 8 MiB: " + address);
  if (rc != CURLE_OK) return Failure(std::string(curl_easy_strerror(rc)) + ": " + address);
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  // Only 200 is accepted, so any other status, 206 included, is a failure.
  if (status != 200) return Failure("HTTP " + std::to_string(status) + ": " + address);
  FetchedManifest out;
  out.body = std::move(body.text);
  char* final = nullptr;
  curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &final);
  out.finalAddress = final ? final : address;
  char* type = nullptr;
  curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_TYPE, &type);
  // Lowered so that callers can compare content types regardless of case.
  if (type) out.contentType = AsciiLowerCase(type);
  return out;
}

Result<std::vector<Variant>> LoadStream(const std::string& address, const FetchContext& context) {
  auto fetched = FetchManifest(address, context);
  if (!fetched) return Failure(fetched.error());
  const bool hls = LooksLikeHls(fetched->body);
  Result<Manifest> manifest = hls ? ParseHlsPlaylist(fetched->body, fetched->finalAddress)
                                  : ParseDashManifest(fetched->body, fetched->finalAddress);
  if (!manifest) return Failure(manifest.error());
  if (!hls) {
    // The variants' addresses name the page's address, not where a redirect led.
    const std::string page(TextBeforeOr(address, "#", address));
    for (auto& v : manifest->variants) v.address = page + "#" + std::string(TextAfter(v.address, "#"));
  }
  if (manifest->master) {
    // Renditions are often shared by several variants: fetch each playlist once.
    std::map<std::string, Track> tracks;
    std::size_t streamSegments = 0;
    std::string error;
    // Caches tracks by playlist address and stores any failure in error for the caller; segments
    // are counted over the distinct playlists, so MaxStreamSegments bounds the whole stream.
    auto track = [&](const std::string& playlist) -> const Track* {
      if (auto it = tracks.find(playlist); it != tracks.end()) return &it->second;
      auto media = FetchManifest(playlist, context);
      if (!media) {
        error = media.error();
        return nullptr;
      }
      auto parsed = ParseHlsMediaPlaylist(media->body, media->finalAddress);
      if (!parsed) {
        error = parsed.error();
        return nullptr;
      }
      streamSegments += parsed->segments.size();
      if (streamSegments > MaxStreamSegments) {
        error = "the stream names more than " + std::to_string(MaxStreamSegments) + " segments";
        return nullptr;
      }
      return &tracks.emplace(playlist, std::move(*parsed)).first->second;
    };
    for (auto& v : manifest->variants) {
      const Track* main = track(v.address);
      if (!main) return Failure(error);
      // Each variant gets its own copy of the cached track, so the map can end with this block.
      v.main = *main;
      // An audio address equal to the video's is not fetched as a second track, which leaves
      // v.audio empty.
      if (!v.audioAddress.empty() && v.audioAddress != v.address) {
        const Track* audio = track(v.audioAddress);
        if (!audio) return Failure(error);
        v.audio = *audio;
      }
    }
  }
  OrderVariants(manifest->variants);
  return std::move(manifest->variants);
}

}  // namespace korvane::streams
