#pragma once
// The traffic watcher: HTTP requests and responses seen in captured packets, paired by their TCP
// numbers, decided to be media or not, and reported. The capture thread feeds OnIpPacket; the
// steps that read or change the lists run on the UI thread through the UiThread seam, and every
// report is handed over there. No window, no capture library: packets come from a PacketSource.
#include <atomic>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ui_thread.h"
#include "korvane/transfer/request_check.h"

namespace korvane {

// One observed GET request and, once seen, its response. Newest first in TrafficRows.
struct TrafficRow {
  std::string status;           // response status code
  std::string address;          // request host and path, without scheme
  std::string size;             // response Content-Length
  std::string kind;             // kind decided for the response
  std::string answerNumber;     // TCP number the answer is recognised by
  std::string requestHeaders;   // request header block
  std::string responseHeaders;  // response header block
  std::string file = "0";
};
using TrafficRows = std::deque<TrafficRow>;
// AckText values of responses whose kind the next packet of the connection decides; newest first.
using AwaitedBodies = std::deque<std::string>;

// The lists are cut back to this many entries when one holds more than kTrafficListLimit.
inline constexpr std::size_t kTrafficListKeep = 200;
inline constexpr std::size_t kTrafficListLimit = 400;

// What ReportSniffedMedia hands to the window: "http://" + host and path, the announced size
// (may be empty) and the kind (may be empty).
struct SniffedReport {
  std::string address, size, kind;
  bool operator==(const SniffedReport&) const = default;
};
using SniffedReportSink = std::function<void(const SniffedReport&)>;

// Codes of TrafficHeaderField.
enum TrafficField : int {
  RequestPath = 0,
  ContentLengthField = 1,
  HostField = 2,
  ContentTypeField = 3,
  DateField = 4,
  StatusField = 5,
  TransferEncodingField = 6,
  UserAgentField = 7,
};
// One value of an HTTP header text, from the last line that starts with the code's field name
// (without regard to case) backwards; empty when no line does.
std::string TrafficHeaderField(int code, std::string_view text);

enum class TrafficStrategy {
  Response,     // pair responses with requests and decide by type, first bytes or address
  RequestOnly,  // judge requests by their address alone (the request check)
};

struct TrafficWatcherSettings {
  TrafficStrategy strategy = TrafficStrategy::Response;
  std::vector<std::string> mimLines;    // "mim.txt"
  std::vector<std::string> signatures;  // "sgn.txt"
  RequestCheckHosts hosts;
  // A 200 answer with an HLS or DASH type: "http://" + host and path, on the UI thread, beside
  // the steps above (which go on as before).
  std::function<void(const std::string& address)> streamSink;
};

// A packet as the UI-thread steps see it (a copy: the capture buffer moves on).
struct TrafficPacket {
  std::string payload, seqText, ackText;
  bool httpStart = false;
};

// TrafficRows, AwaitedBodies and the request, response and continuation steps. UI thread only.
class TrafficLists {
 public:
  TrafficLists(const TrafficWatcherSettings& settings, SniffedReportSink report);

  // The step a packet calls for: the continuation of an awaited body first, else the request
  // or response step for a packet that starts an HTTP message; anything else is ignored.
  void Step(const TrafficPacket& packet);
  void RequestStep(const TrafficPacket& packet);
  void ResponseStep(const TrafficPacket& packet);
  void ContinuationStep(const TrafficPacket& packet, std::size_t awaitedIndex);

  TrafficRows rows;
  AwaitedBodies awaited;

 private:
  void Report(const TrafficRow& row, const std::string& kind);
  const TrafficWatcherSettings& settings_;
  SniffedReportSink report_;
};

class TrafficWatcher {
 public:
  // report runs on the UI thread, once per media report, in the order the reports are made.
  TrafficWatcher(TrafficWatcherSettings settings, UiThread& ui, SniffedReportSink report);

  // Capture thread: one IP packet (link layer already stripped).
  void OnIpPacket(std::span<const unsigned char> ip);

  // Capture thread: payload offset of the last packet used; -1 until one starts HTTP.
  int LastHttpStart() const { return lastHttpStart_; }
  // UI thread.
  const TrafficLists& Lists() const { return lists_; }

 private:
  TrafficWatcherSettings settings_;
  UiThread& ui_;
  SniffedReportSink report_;
  TrafficLists lists_;
  int lastHttpStart_ = -1;
  // Mirrors lists_.awaited.size(), so packets that continue nothing stay on the capture thread.
  std::atomic<std::size_t> awaitedCount_{0};
};

}  // namespace korvane
