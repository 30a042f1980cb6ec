#pragma once
// One probe of one media address: a GET for the first 1024 bytes that follows redirects itself
// and stops after the header block and at most 1024 body bytes, giving size, kind and the
// final address.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "korvane/transfer/http_client.h"

namespace korvane {

struct ProbeTables {
  std::vector<std::string> mimLines;        // "mim.txt"
  std::vector<std::string> signatureLines;  // "sgn.txt"
};

struct ProbeOutcome {
  std::string size;          // decimal, or UnknownSize
  std::string kind;          // extension, "-" or empty
  std::string finalAddress;  // "-" when the address answered 200 itself
  bool operator==(const ProbeOutcome&) const = default;
};

inline constexpr int MaxProbeRedirects = 10;
inline constexpr std::size_t ProbeBodyBytes = 1024;
inline constexpr std::size_t MaxHeaderBlockBytes = 64 * 1024;
// The bytes a probe reads, as a request header.
inline constexpr const char* ProbeRangeHeader = "Range: bytes=0-1023";

// True once the probe's results are no longer wanted.
using StaleCheck = std::function<bool()>;

// Probes `address` on `http` (reused across the addresses of one batch). Nothing when stale()
// became true on the way: the caller stops. Any failure gives a failed probe (UnknownSize, "-"
// unless the content type named a media kind, the address reached as final address).
std::optional<ProbeOutcome> ProbeAddress(CurlHandle& http, const std::string& address,
                                         const ProbeTables& tables, const StaleCheck& stale);

}  // namespace korvane
