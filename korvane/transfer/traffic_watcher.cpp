/*
 * Follows HTTP over captured TCP to find media answers. OnIpPacket on the capture thread parses
 * each packet and, in the request-only strategy, posts request-check hits to the UI thread;
 * otherwise it copies the packet and runs TrafficLists::Step there. Step pairs a GET's row with
 * the response whose sequence number equals the request's acknowledgement number, then decides the
 * kind by Content-Type, by the body's first bytes against the signatures, or, for a body in a
 * later packet, by that continuation packet. Rows and awaited numbers change only inside those
 * UI-thread steps; awaitedCount_ lets the capture thread drop packets while nothing is awaited.
 */
#include "korvane/transfer/traffic_watcher.h"

#include <string.h>

#include <algorithm>

#include "cachesearch/signatures.h"
#include "common/text.h"
#include "korvane/links/media_link.h"
#include "korvane/transfer/header_fields.h"
#include "korvane/transfer/traffic_packets.h"

namespace korvane {
namespace {

// A non-empty kind found anywhere in the media-kinds text (a plain substring test, as the lists
// were always read: "mp" passes).
bool InMediaKindsText(std::string_view kind) { return !kind.empty() && Contains(MediaKinds, kind); }

std::string_view HeaderBlock(std::string_view payload) { return payload.substr(0, payload.find("\r\n\r\n")); }

// The first body bytes in a response packet: after the header block, and for a chunked body
// after the chunk size line. Empty when the header block fills the packet.
std::string_view BodyPart(std::string_view payload, bool chunked) {
  auto end = payload.find("\r\n\r\n");
  if (end == std::string_view::npos) return {};
  std::string_view body = payload.substr(end + 4);
  if (chunked) {
    auto line = body.find("\r\n");
    // Skips the hexadecimal chunk-size line, so "1a2\r\n<bytes>" leaves just the bytes for
    // sniffing.
    body = line == std::string_view::npos ? std::string_view{} : body.substr(line + 2);
  }
  return body;
}

std::string Sniff(std::string_view bytes, const std::vector<std::string>& signatures) {
  try {
    return cachesearch::MatchSignature(cachesearch::HexText(bytes), signatures,
                                       cachesearch::SignatureFlavour::Korvane);
  } catch (const cachesearch::SignatureError&) {
    return {};  // a broken sgn.txt line types nothing
  }
}

// The word after the line's first blank; the rest of the line when whole.
std::string_view AfterFirstBlank(std::string_view line, bool whole) {
  auto blank = line.find(' ');
  if (blank == std::string_view::npos) return {};
  std::string_view rest = Trimmed(line.substr(blank + 1));
  if (!whole) rest = rest.substr(0, rest.find(' '));
  return rest;
}

}  // namespace

std::string TrafficHeaderField(int code, std::string_view text) {
  std::string_view name;
  switch (code) {
    case RequestPath:
      // The request-line code matches either method, so "GET /a.mp4 HTTP/1.1" gives "/a.mp4", the
      // word after the first blank.
      name = text.starts_with("POST") ? "POST" : "GET";
      break;
    case ContentLengthField:
      name = "Content-Length:";
      break;
    case HostField:
      name = "Host: ";
      break;
    case ContentTypeField:
      name = "Content-Type:";
      break;
    case DateField:
      name = "Date: ";
      break;
    case StatusField:
      name = "HTTP/";
      break;
    case TransferEncodingField:
      name = "Transfer-Encoding:";
      break;
    case UserAgentField:
      name = "User-Agent: ";
      break;
    default:
      return {};
  }
  std::size_t end = text.size();
  // Walks lines from the end: each pass takes the text after the last newline before end, drops a
  // trailing CR and moves end to that newline, so the last matching line wins and the first line
  // is tried once no newline is left.
  while (true) {
    // memrchr: bodies make the text long, and the library's backward search is byte by byte.
    const void* nl = end == 0 ? nullptr : memrchr(text.data(), '\n', end);
    std::size_t start =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : std::string_view::npos;
    std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsWithNoCase(line, name)) return std::string(AfterFirstBlank(line, code == UserAgentField));
    if (start == std::string_view::npos) return {};
    end = start;
  }
}

TrafficLists::TrafficLists(const TrafficWatcherSettings& settings, SniffedReportSink report)
    : settings_(settings), report_(std::move(report)) {}

void TrafficLists::Report(const TrafficRow& row, const std::string& kind) {
  if (report_) report_(SniffedReport{"http://" + row.address, row.size, kind});
}

void TrafficLists::Step(const TrafficPacket& packet) {
  // An exact match: a prefix match let one connection's number claim another's body.
  auto it = std::find(awaited.begin(), awaited.end(), packet.ackText);
  if (it != awaited.end()) {
    ContinuationStep(packet, static_cast<std::size_t>(it - awaited.begin()));
  } else if (packet.httpStart) {
    if (packet.payload.starts_with("GET /"))
      RequestStep(packet);
    else
      ResponseStep(packet);
  }
}

void TrafficLists::RequestStep(const TrafficPacket& packet) {
  if (rows.size() > kTrafficListLimit || awaited.size() > kTrafficListLimit) {
    if (rows.size() > kTrafficListKeep) rows.resize(kTrafficListKeep);
    if (awaited.size() > kTrafficListKeep) awaited.resize(kTrafficListKeep);
  }
  const std::string_view text = packet.payload;
  // The program's own probes and its downloader.
  if (Contains(TrafficHeaderField(UserAgentField, text), "Dramlet")) return;
  TrafficRow row;
  row.address = TrafficHeaderField(HostField, text) + TrafficHeaderField(RequestPath, text);
  // The request's acknowledgement number is the sequence number its response will carry, which
  // ResponseStep matches.
  row.answerNumber = packet.ackText;
  row.requestHeaders = std::string(HeaderBlock(text));
  rows.push_front(std::move(row));
}

void TrafficLists::ResponseStep(const TrafficPacket& packet) {
  const std::string_view text = packet.payload;
  const std::string status = TrafficHeaderField(StatusField, text);
  const std::string length = TrafficHeaderField(ContentLengthField, text);
  // Only 200 answers count, and an announced length of "0" is dropped; a missing Content-Length
  // gives empty text and passes.
  if (status != "200" || length == "0") return;
  auto fill = [&](TrafficRow& row, const std::string& kind) {
    row.status = status;
    // The answer's own acknowledgement number replaces the request's; later packets of the same
    // answer carry it too, which is how ContinuationStep finds this row.
    row.answerNumber = packet.ackText;
    row.kind = kind;
    row.size = length;
    row.responseHeaders = std::string(HeaderBlock(text));
  };
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (it->answerNumber != packet.seqText) continue;
    if (settings_.streamSink && !StreamContentTypeKind(TrafficHeaderField(ContentTypeField, text)).empty())
      settings_.streamSink("http://" + it->address);
    std::string kind = ContentTypeExt(text, settings_.mimLines);
    if (InMediaKindsText(kind)) {
      fill(*it, kind);
      Report(*it, kind);
      // A kind from the Content-Type alone reports and keeps scanning, so every row waiting on
      // this number is reported; the other paths stop at the first matching row.
      continue;
    }
    const bool chunked = Contains(TrafficHeaderField(TransferEncodingField, text), "chunked");
    const std::string_view body = BodyPart(text, chunked);
    // No body bytes in this packet: the row waits, its number in awaited, for the next packet of
    // the answer.
    if (body.empty()) {
      fill(*it, kind);
      awaited.push_front(packet.ackText);
      return;
    }
    kind = Sniff(body, settings_.signatures);
    if (!kind.empty()) {
      fill(*it, kind);
      Report(*it, kind);
      return;
    }
    kind = ContentTypeExt(text, settings_.mimLines);
    // "bin" is undecided rather than rejected: like an empty body, it waits for the continuation
    // packet.
    if (kind == "bin") {
      fill(*it, kind);
      awaited.push_front(packet.ackText);
    } else if (InMediaKindsText(kind)) {
      fill(*it, kind);
      Report(*it, kind);
    } else {
      // Neither the bytes nor the type names media, so the row is dropped.
      rows.erase(it);
    }
    return;
  }
}

void TrafficLists::ContinuationStep(const TrafficPacket& packet, std::size_t awaitedIndex) {
  if (awaitedIndex < awaited.size()) awaited.erase(awaited.begin() + static_cast<long>(awaitedIndex));
  auto it = std::find_if(rows.begin(), rows.end(),
                         [&](const TrafficRow& r) { return r.answerNumber == packet.ackText; });
  if (it == rows.end()) return;  // the row went with a trim
  std::string kind = Sniff(packet.payload, settings_.signatures);
  if (kind.empty()) kind = ContentTypeExt(it->responseHeaders, settings_.mimLines);
  // The last resort is the address's extension, first character dropped and lowercased.
  if (!InMediaKindsText(kind)) {
    std::string ext = AddressExtension(it->address);
    kind = AsciiLowerCase(ext.empty() ? ext : ext.substr(1));
  }
  if (InMediaKindsText(kind)) {
    it->kind = kind;
    Report(*it, kind);
  } else {
    rows.erase(it);
  }
}

TrafficWatcher::TrafficWatcher(TrafficWatcherSettings settings, UiThread& ui, SniffedReportSink report)
    : settings_(std::move(settings)), ui_(ui), report_(report), lists_(settings_, std::move(report)) {}

void TrafficWatcher::OnIpPacket(std::span<const unsigned char> ip) {
  auto tcp = ParseTcpPacket(ip);
  if (!tcp) return;
  const bool httpStart = HasHttpStart(tcp->payload);
  if (!httpStart && lastHttpStart_ < 0) return;
  lastHttpStart_ = static_cast<int>(tcp->payloadOffset);
  if (Trimmed(tcp->payload).empty()) return;

  if (settings_.strategy == TrafficStrategy::RequestOnly) {
    if (!httpStart) return;  // nothing awaits a body in this strategy
    if (auto hostAndPath = RequestCheck(tcp->payload, settings_.hosts)) {
      SniffedReport r{"http://" + *hostAndPath, {}, {}};
      ui_.Post([sink = report_, r = std::move(r)] {
        if (sink) sink(r);
      });
    }
    return;
  }
  // Without an HTTP start a packet can only be a continuation, and with nothing awaited it is
  // dropped here without a trip to the UI thread.
  if (!httpStart && awaitedCount_.load(std::memory_order_acquire) == 0) return;
  TrafficPacket packet{std::string(tcp->payload), std::move(tcp->seqText), std::move(tcp->ackText),
                       httpStart};
  // packet is captured by reference, so this relies on Invoke running the step before it returns;
  // the count is refreshed in the same step so the capture thread's next test sees it.
  ui_.Invoke([this, &packet] {
    lists_.Step(packet);
    awaitedCount_.store(lists_.awaited.size(), std::memory_order_release);
  });
}

}  // namespace korvane
