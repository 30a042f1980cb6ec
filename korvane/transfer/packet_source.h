#pragma once
// Where the traffic watcher's packets come from: a pcap or pcapng file, or the pcap stream the
// capture helper (korvane-sniffer) writes to its standard output. Link-layer headers are
// stripped here, so a source always yields IP packets.
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "common/result.h"
#include "common/ui_thread.h"

typedef struct pcap pcap_t;

namespace korvane {

class TrafficWatcher;

enum class PacketRead { Packet, End, Failed };

class PacketSource {
 public:
  virtual ~PacketSource() = default;
  // Blocks for the next IP packet; `ip` stays valid until the next call. Frames of other
  // protocols are skipped. End: the file or stream ended; Failed: see Error().
  virtual PacketRead Next(std::span<const unsigned char>& ip) = 0;
  virtual std::string Error() const = 0;
};

// A pcap or pcapng file or stream read through libpcap.
class PcapSource : public PacketSource {
 public:
  // A failure, with the reason, when the file cannot be read as a capture.
  static Result<std::unique_ptr<PcapSource>> OpenFile(const std::string& path);
  // Takes the stream over (it is closed with the source). Blocks until the stream's file header
  // has arrived.
  static Result<std::unique_ptr<PcapSource>> OpenStream(std::FILE* stream);
  ~PcapSource() override;

  PacketRead Next(std::span<const unsigned char>& ip) override;
  std::string Error() const override { return error_; }
  int LinkType() const { return linkType_; }

 private:
  explicit PcapSource(pcap_t* pcap);
  pcap_t* pcap_;
  int linkType_;
  std::string error_;
};

// Feeds every packet of the source to the watcher until the source ends or fails.
PacketRead RunPacketSource(PacketSource& source, TrafficWatcher& watcher);

// Why live watching is off; the watcher then stays idle and is not retried.
enum class WatcherOffReason { HelperMissing, NoCapturePermission, CaptureFailed, HelperEnded };
// The one line said about it (the interface's built-in Russian text).
std::string WatcherOffText(WatcherOffReason reason);

// Exit codes of korvane-sniffer, read by the program that starts it.
inline constexpr int kSnifferExitUsage = 2;
inline constexpr int kSnifferExitCaptureFailed = 3;
inline constexpr int kSnifferExitNoPermission = 4;
inline constexpr const char* kInstalledSnifferPath = "/usr/local/libexec/korvane/korvane-sniffer";

// The helper to run: the installed copy when it exists, else the one in the program folder
// (which captures only when run as root).
std::string SnifferHelperPath(const std::string& programFolder,
                              const std::string& installedPath = kInstalledSnifferPath);

// The running helper and the packets of its standard output.
class SnifferSource : public PacketSource {
 public:
  // Starts the helper and waits for its stream to begin. Nothing when it could not start or
  // capture; `why` and `detail` (the helper's own message) say what happened.
  static std::unique_ptr<SnifferSource> Start(const std::string& helperPath, WatcherOffReason& why,
                                              std::string& detail);
  ~SnifferSource() override;

  PacketRead Next(std::span<const unsigned char>& ip) override;
  std::string Error() const override;
  // Ends the helper; a Next blocked on it then returns End. Safe from any thread.
  void Stop();

 private:
  SnifferSource(pid_t pid, std::unique_ptr<PcapSource> stream);
  pid_t pid_;
  std::unique_ptr<PcapSource> stream_;
  std::mutex mutex_;
  bool stopped_ = false;
};

// One live watcher for the process: starts the helper on a thread of its own and feeds the
// watcher until Stop() or destruction. When watching cannot start, or the helper ends by
// itself, offNotice gets the one line saying why, on the UI thread; nothing is retried.
class LiveTrafficCapture {
 public:
  LiveTrafficCapture(std::string helperPath, TrafficWatcher& watcher, UiThread& ui,
                     std::function<void(const std::string&)> offNotice);
  ~LiveTrafficCapture();
  void Stop();

 private:
  void Run();
  std::string helperPath_;
  TrafficWatcher& watcher_;
  UiThread& ui_;
  std::function<void(const std::string&)> offNotice_;
  std::mutex mutex_;
  SnifferSource* source_ = nullptr;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace korvane
