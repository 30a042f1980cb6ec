/*
 * Turns stream addresses into comparison keys with libcurl's URL parser, and keeps one window's
 * record of the streams seen on its current page. Offer is called as requests are seen, and Parsed
 * once a stream's manifest has been read. Parsed fills the playlist, segment and variant records
 * that later Offer, IsSegment and VariantOf calls consult. A new page address in Offer clears
 * every record through Forget.
 */
#include "korvane/streams/stream_detection.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "common/text.h"

namespace korvane::streams {

namespace {

struct UrlParts {
  std::string scheme, host, path;
  std::string port;  // as given, empty when missing or the scheme's default
};

std::optional<UrlParts> SplitUrl(std::string_view address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  auto part = [&u](CURLUPart which, unsigned flags = 0) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  };
  UrlParts parts;
  auto scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST), path = part(CURLUPART_PATH);
  auto port = part(CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
  if (!scheme || !host || !path) return std::nullopt;
  parts.scheme = AsciiLowerCase(*scheme);
  parts.host = AsciiLowerCase(*host);
  parts.path = *path;
  parts.port = port.value_or("");
  return parts;
}

std::string_view PathOf(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  const auto scheme = address.find("://");
  if (scheme == std::string_view::npos) return address;
  const auto slash = address.find('/', scheme + 3);
  return slash == std::string_view::npos ? std::string_view{} : address.substr(slash);
}

}  // namespace

std::string StreamKindOfAddress(std::string_view address) {
  const std::string path = AsciiLowerCase(PathOf(address));
  if (path.ends_with(".m3u8")) return "m3u8";
  if (path.ends_with(".mpd")) return "mpd";
  return {};
}

std::string StreamAddressKey(std::string_view address) {
  // The fragment is cut before parsing; the query is later copied from this raw text rather than
  // from libcurl's output, so it keeps its spelling.
  address = address.substr(0, address.find('#'));
  const auto parts = SplitUrl(address);
  // An address libcurl cannot parse is its own key, fragment already removed.
  if (!parts) return std::string(address);
  // Every scheme's default port goes (ftp's too), so a key read again is the same key.
  std::string key = parts->scheme + "://" + parts->host;
  if (!parts->port.empty()) key += ":" + parts->port;
  const auto query = address.find('?');
  key += parts->path;
  if (query != std::string_view::npos) key += address.substr(query);
  return key;
}

void WindowStreams::Forget() {
  offered_.clear();
  playlists_.clear();
  segments_.clear();
  variants_.clear();
}

bool WindowStreams::Offer(const std::string& address, const std::string& pageAddress) {
  if (pageAddress != page_) {
    Forget();
    page_ = pageAddress;
  }
  const std::string key = StreamAddressKey(address);
  // Checked before insertion, so a parsed stream's playlists and segments are refused even the
  // first time they are seen.
  if (playlists_.count(key) || segments_.count(key)) return false;
  return offered_.insert(key).second;
}

StreamListing WindowStreams::Parsed(const std::string& address, const std::vector<Variant>& variants,
                                    const std::vector<std::string>& listed) {
  StreamListing listing;
  const std::string key = StreamAddressKey(address);
  // The player fetched a variant's playlist of a stream listed meanwhile.
  if (playlists_.count(key)) return listing;
  std::set<std::string> names;  // keys of what this stream fetches besides its segments
  names.insert(key);
  for (const Variant& v : variants) {
    names.insert(StreamAddressKey(v.address));
    if (!v.audioAddress.empty()) names.insert(StreamAddressKey(v.audioAddress));
    // Walks the main track and, when present, the audio track, recording the key of each init and
    // media segment.
    for (const Track* track : {&v.main, v.audio ? &*v.audio : nullptr}) {
      if (!track) continue;
      if (track->init) segments_.insert(StreamAddressKey(track->init->address));
      for (const Segment& s : track->segments) segments_.insert(StreamAddressKey(s.address));
    }
  }
  // Entries of variants' playlists listed as streams of their own before their master.
  std::set<std::string> absorbed;
  for (const auto& [entry, variant] : variants_)
    if (names.count(StreamAddressKey(entry))) absorbed.insert(entry);
  for (const std::string& entry : absorbed) variants_.erase(entry);
  playlists_.insert(names.begin(), names.end());
  // Whatever else names the stream, its playlists or its segments (a probed manifest, a
  // segment the watcher listed) gives way to the variants' entries.
  for (const std::string& entry : listed) {
    const std::string entryKey = StreamAddressKey(entry);
    // An entry goes when it was absorbed, or when it is not a listed variant but its key is one of
    // this stream's segments or playlists; in the test, the master removes its own probed entry
    // and hi/1.ts but keeps other.mp4.
    if (absorbed.count(entry) ||
        (!variants_.count(entry) && (segments_.count(entryKey) || names.count(entryKey))))
      listing.remove.push_back(entry);
  }
  for (const Variant& v : variants) {
    VariantEntry entry = DescribeVariant(v);
    // emplace refuses an address already held, so a variant that is already listed is not added
    // again.
    if (variants_.emplace(entry.address, v).second) listing.add.push_back(std::move(entry));
  }
  return listing;
}

bool WindowStreams::IsSegment(std::string_view address) const {
  return segments_.count(StreamAddressKey(address)) > 0;
}

const Variant* WindowStreams::VariantOf(std::string_view address) const {
  // The std::less<> comparator lets a string_view look up without building a string; the address
  // is matched exactly as given, not by key.
  const auto it = variants_.find(address);
  return it == variants_.end() ? nullptr : &it->second;
}

}  // namespace korvane::streams
