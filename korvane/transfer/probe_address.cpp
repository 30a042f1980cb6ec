#include "korvane/transfer/probe_address.h"

#include <curl/curl.h>

#include <cstdint>
#include <limits>

#include "cachesearch/signatures.h"
#include "common/text.h"
#include "korvane/links/media_link.h"
#include "korvane/transfer/header_fields.h"

namespace korvane {
namespace {

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request's raw answer.
struct Exchange {
  const ProbeTables* tables = nullptr;
  const StaleCheck* stale = nullptr;
  std::string headers;
  bool headersDone = false;
  bool overflow = false;
  std::string body;
  bool stoppedByUs = false;  // enough was read; the transfer was cut on purpose
};

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::string_view line(data, size * n);
  // An interim 1xx answer is followed by the real one: start its block afresh.
  if (line.substr(0, 5) == "HTTP/") {
    ex->headers.clear();
    ex->headersDone = false;
  }
  if (ex->headers.size() + line.size() > MaxHeaderBlockBytes) {
    ex->overflow = true;
    return 0;
  }
  ex->headers.append(line);
  if (line == "\r\n" || line == "\n") {
    int status = StatusCode(ex->headers);
    if (status >= 100 && status < 200) return line.size();
    ex->headersDone = true;
    // The body matters only for a whole or ranged answer whose type is not already a media kind.
    // A body no longer than a probe reads anyway (a ranged answer, a redirect's note) is read to
    // its end all the same: cutting a transfer short closes an HTTP/1.1 connection.
    const bool wanted = (status == 200 || status == 206) &&
                        !IsMediaKind(ContentTypeExt(ex->headers, ex->tables->mimLines));
    const std::string length = ContentLength(ex->headers);
    const bool shortBody = length != UnknownSize && length.size() <= 4 && std::stoul(length) <= ProbeBodyBytes;
    if (!wanted && !shortBody) {
      ex->stoppedByUs = true;
      return 0;
    }
  }
  return line.size();
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  size_t len = size * n;
  size_t room = ProbeBodyBytes - ex->body.size();
  ex->body.append(data, len < room ? len : room);
  // Stops only when more comes than a probe reads, so an answer of exactly that many bytes
  // ends by itself and leaves its connection open.
  if (len > room) {
    ex->stoppedByUs = true;
    return 0;
  }
  return len;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  return (*ex->stale)() ? 1 : 0;
}

std::string SizeText(const std::string& digits) {
  if (digits == UnknownSize) return digits;
  std::uint64_t v = 0;
  for (char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (v > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
      return std::string(UnknownSize);
    v = v * 10 + digit;
  }
  return std::to_string(v);
}

ProbeOutcome Failed(const Exchange& ex, const ProbeTables& tables, const std::string& current) {
  std::string kind = ex.headersDone ? ContentTypeExt(ex.headers, tables.mimLines) : std::string();
  return {std::string(UnknownSize), IsMediaKind(kind) ? kind : "-", current};
}

}  // namespace

std::optional<ProbeOutcome> ProbeAddress(CurlHandle& http, const std::string& address,
                                         const ProbeTables& tables, const StaleCheck& stale) {
  std::string current = address;
  // Asks for no more than a probe reads: an HTTP/2 stream cut short has already been sent
  // whatever its window allowed (32 MB with libcurl 7.88), and an HTTP/1.1 answer cut short
  // costs its connection. A server that does not do ranges answers 200 with the whole file.
  bool ranged = true;
  for (int redirects = 0;;) {
    Exchange ex;
    ex.tables = &tables;
    ex.stale = &stale;
    http.Reset();
    CURL* c = http.get();
    struct curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    if (ranged) headers = curl_slist_append(headers, ProbeRangeHeader);
    curl_easy_setopt(c, CURLOPT_URL, current.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);

    if (rc == CURLE_ABORTED_BY_CALLBACK || stale()) return std::nullopt;
    // Headers that did not arrive whole, or did not fit, count as none: status 0.
    if (!ex.headersDone || ex.overflow) {
      ex.headers.clear();
      ex.headersDone = false;
    }
    const bool bodyRead = ex.headersDone && (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && ex.stoppedByUs));
    const int status = StatusCode(ex.headers);

    if (IsRedirect(status)) {
      std::string next = ResolveLocation(current, LocationOf(ex.headers));
      if (next.empty() || redirects >= MaxProbeRedirects) return Failed(ex, tables, current);
      current = next;
      ++redirects;
      continue;
    }
    // A server may refuse the range (some do for an empty file, which has no first byte):
    // asked again without it, it answers as it would have to a plain request.
    if (status == 416 && ranged) {
      ranged = false;
      continue;
    }
    if (status != 200 && status != 206) return Failed(ex, tables, current);

    // A ranged answer's own length is that of the range; the file's is in Content-Range.
    std::string size = SizeText(status == 206 ? ContentRangeTotal(ex.headers) : ContentLength(ex.headers));
    std::string kind = ContentTypeExt(ex.headers, tables.mimLines);
    if (!IsMediaKind(kind) && bodyRead) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(ex.body.data());
      if (AsciiLowerCase(AddressExtension(current)) == ".ator") size = AtorSize(bytes, ex.body.size());
      std::string sniffed;
      try {
        sniffed = cachesearch::MatchSignature(HexOf(bytes, ex.body.size()), tables.signatureLines,
                                              cachesearch::SignatureFlavour::Korvane);
      } catch (const std::exception&) {
        // A malformed signature line types nothing.
      }
      if (!sniffed.empty())
        kind = sniffed;
      else if (kind.empty())
        kind.assign(1, '-');  // not = "-": GCC 12 warns of an overlap there (-Wrestrict), wrongly
    }
    return ProbeOutcome{size, kind, "-"};
  }
}

}  // namespace korvane
