/*
 * Turns captured traffic into IP packets for the watcher. PcapSource reads a capture file or
 * stream through libpcap and strips each frame's link-layer header. SnifferSource forks the
 * capture helper, reads its standard output as such a stream, and ends it with SIGTERM.
 * LiveTrafficCapture runs Start and RunPacketSource on its own thread and publishes the live
 * source under its mutex, so a Stop from another thread can end the helper and the blocked read
 * returns End.
 */
#include "korvane/transfer/packet_source.h"

#include <fcntl.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "korvane/transfer/traffic_packets.h"
#include "korvane/transfer/traffic_watcher.h"

namespace korvane {

// The link type is read once at open; Next hands it to IpPacketOfFrame for every frame.
PcapSource::PcapSource(pcap_t* pcap) : pcap_(pcap), linkType_(pcap_datalink(pcap)) {}

PcapSource::~PcapSource() { pcap_close(pcap_); }

Result<std::unique_ptr<PcapSource>> PcapSource::OpenFile(const std::string& path) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* p = pcap_open_offline(path.c_str(), errbuf);
  if (!p) return Failure(errbuf);
  return std::unique_ptr<PcapSource>(new PcapSource(p));
}

Result<std::unique_ptr<PcapSource>> PcapSource::OpenStream(std::FILE* stream) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* p = pcap_fopen_offline(stream, errbuf);
  // The stream is closed here on failure, so after OpenStream the caller never closes it, whatever
  // the outcome.
  if (!p) {
    std::fclose(stream);
    return Failure(errbuf);
  }
  return std::unique_ptr<PcapSource>(new PcapSource(p));
}

PacketRead PcapSource::Next(std::span<const unsigned char>& ip) {
  while (true) {
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int rc = pcap_next_ex(pcap_, &header, &data);
    // For an offline handle this code marks the end of the file or stream, not an error.
    if (rc == PCAP_ERROR_BREAK) return PacketRead::End;
    if (rc < 0) {
      error_ = pcap_geterr(pcap_);
      return PacketRead::Failed;
    }
    if (rc == 0) continue;  // only live handles time out
    auto packet = IpPacketOfFrame(linkType_, {data, header->caplen});
    if (!packet) continue;
    ip = *packet;
    return PacketRead::Packet;
  }
}

PacketRead RunPacketSource(PacketSource& source, TrafficWatcher& watcher) {
  std::span<const unsigned char> ip;
  while (true) {
    PacketRead r = source.Next(ip);
    if (r != PacketRead::Packet) return r;
    watcher.OnIpPacket(ip);
  }
}

std::string WatcherOffText(WatcherOffReason reason) {
  const std::string head = "Наблюдение за трафиком выключено: ";
  switch (reason) {
    case WatcherOffReason::HelperMissing:
      return head + "нет программы захвата korvane-sniffer";
    case WatcherOffReason::NoCapturePermission:
      return head + "нет прав на захват пакетов";
    case WatcherOffReason::CaptureFailed:
      return head + "захват пакетов не удался";
    case WatcherOffReason::HelperEnded:
      return head + "программа захвата завершилась";
  }
  return head;
}

std::string SnifferHelperPath(const std::string& programFolder, const std::string& installedPath) {
  // Only existence is tested here; Start later checks that the file is executable.
  if (access(installedPath.c_str(), F_OK) == 0) return installedPath;
  return programFolder + "korvane-sniffer";
}

namespace {

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  // Reads to end of file, retrying reads cut by a signal; end of file comes only once every write
  // end is closed. Trailing line ends are dropped, so "denied\r\n" becomes "denied".
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::unique_ptr<SnifferSource> SnifferSource::Start(const std::string& helperPath, WatcherOffReason& why,
                                                    std::string& detail) {
  if (access(helperPath.c_str(), X_OK) != 0) {
    why = WatcherOffReason::HelperMissing;
    detail = helperPath + ": " + std::strerror(errno);
    return nullptr;
  }
  // Both pipes are close-on-exec so no other child inherits them; dup2 in the child gives the
  // helper copies without that flag.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    why = WatcherOffReason::CaptureFailed;
    detail = std::strerror(errno);
    return nullptr;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    why = WatcherOffReason::CaptureFailed;
    detail = std::strerror(errno);
    close(out[0]);
    close(out[1]);
    return nullptr;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The helper must be stoppable by SIGTERM whatever its starter blocks.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execl(helperPath.c_str(), "korvane-sniffer", static_cast<char*>(nullptr));
    // execl returns only on failure; exit code 127 is read below as HelperMissing.
    _exit(127);
  }
  // The parent drops its write ends so its reads see end of file once the helper exits.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    why = WatcherOffReason::CaptureFailed;
    detail = std::strerror(errno);
    close(out[0]);
    close(err[0]);
    return nullptr;
  }
  std::unique_ptr<PcapSource> stream;
  std::string error;
  // OpenStream blocks until the helper writes the capture file header, or fails if the pipe ends
  // first.
  if (std::FILE* f = fdopen(out[0], "rb")) {
    auto opened = PcapSource::OpenStream(f);
    if (opened)
      stream = std::move(*opened);
    else
      error = opened.error();
  } else {
    close(out[0]);
  }
  if (!stream) {
    // The helper ended before its stream began: its exit code and message say why.
    kill(pid, SIGTERM);
    int status = 0;
    // Waiting for the helper's exit before reading its stderr means its whole message is written
    // and ReadAll reaches end of file.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    detail = ReadAll(err[0]);
    close(err[0]);
    // Death by a signal, such as the SIGTERM above, gives -1 and so CaptureFailed.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    why = code == kSnifferExitNoPermission ? WatcherOffReason::NoCapturePermission
          : code == 127                    ? WatcherOffReason::HelperMissing
                                           : WatcherOffReason::CaptureFailed;
    // Without a helper message, libpcap's reason from OpenStream is shown instead.
    if (detail.empty()) detail = error;
    return nullptr;
  }
  // Later messages of the helper are not read; a closed pipe lets it write without blocking.
  close(err[0]);
  return std::unique_ptr<SnifferSource>(new SnifferSource(pid, std::move(stream)));
}

SnifferSource::SnifferSource(pid_t pid, std::unique_ptr<PcapSource> stream)
    : pid_(pid), stream_(std::move(stream)) {}

// Stop does nothing if it already ran; the helper is then reaped so it leaves no zombie.
SnifferSource::~SnifferSource() {
  Stop();
  int status;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

PacketRead SnifferSource::Next(std::span<const unsigned char>& ip) {
  PacketRead r = stream_->Next(ip);
  // Only a failure is checked against stopped_: once a stop has cut the stream, the failure is
  // reported as an orderly End.
  if (r == PacketRead::Failed) {
    std::lock_guard lock(mutex_);
    if (stopped_) return PacketRead::End;  // a stop cuts the stream mid-packet
  }
  return r;
}

std::string SnifferSource::Error() const { return stream_->Error(); }

void SnifferSource::Stop() {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  stopped_ = true;
  kill(pid_, SIGTERM);
}

LiveTrafficCapture::LiveTrafficCapture(std::string helperPath, TrafficWatcher& watcher, UiThread& ui,
                                       std::function<void(const std::string&)> offNotice)
    : helperPath_(std::move(helperPath)), watcher_(watcher), ui_(ui), offNotice_(std::move(offNotice)) {
  thread_ = std::thread([this] { Run(); });
}

LiveTrafficCapture::~LiveTrafficCapture() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void LiveTrafficCapture::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  // source_ is set only while Run feeds packets; stopping_ also covers a Stop that arrives while
  // the helper is still starting.
  if (source_) source_->Stop();
}

void LiveTrafficCapture::Run() {
  auto notice = [this](const std::string& line) {
    // The callback is copied into the posted task, so it does not depend on this object still
    // existing when the UI thread runs it.
    if (offNotice_) ui_.Post([fn = offNotice_, line] { fn(line); });
  };
  WatcherOffReason why{};
  std::string detail;
  auto source = SnifferSource::Start(helperPath_, why, detail);
  if (!source) {
    notice(WatcherOffText(why) + (detail.empty() ? "" : " (" + detail + ")"));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // A Stop during Start found no source_; returning here destroys source, whose destructor ends
    // and reaps the helper.
    if (stopping_) return;
    source_ = source.get();
  }
  PacketRead r = RunPacketSource(*source, watcher_);
  bool stopping;
  {
    std::lock_guard lock(mutex_);
    stopping = stopping_;
    // Cleared under the lock before source is destroyed at the end of Run, so Stop never calls
    // into a freed SnifferSource.
    source_ = nullptr;
  }
  // A stop asked for by the program is not reported; only a helper that ended by itself is.
  if (!stopping)
    notice(WatcherOffText(WatcherOffReason::HelperEnded) +
           (r == PacketRead::Failed ? " (" + source->Error() + ")" : ""));
}

}  // namespace korvane
