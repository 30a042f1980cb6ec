// Random packet sequences through the traffic watcher, both strategies: the input is split into
// packets at length prefixes; each packet is given a plausible IPv4 or IPv6 TCP header half the
// time so the HTTP steps are reached, and fed raw otherwise (also through the link layers).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "korvane/transfer/traffic_packets.h"
#include "korvane/transfer/traffic_watcher.h"

using namespace korvane;

namespace {

std::vector<unsigned char> WithHeaders(const std::uint8_t* d, std::size_t n, std::uint8_t flags) {
  const bool v6 = flags & 2;
  const std::size_t ip = v6 ? 40 : 20, tcp = 20 + 4 * ((flags >> 2) & 3);
  std::vector<unsigned char> b(ip + tcp + n, 0);
  if (v6) {
    b[0] = 0x60;
    b[4] = static_cast<unsigned char>((tcp + n) >> 8);
    b[5] = static_cast<unsigned char>(tcp + n);
    b[6] = 6;
  } else {
    b[0] = 0x45;
    b[2] = static_cast<unsigned char>(b.size() >> 8);
    b[3] = static_cast<unsigned char>(b.size());
    b[9] = 6;
  }
  // Few distinct numbers, so requests, responses and bodies pair up.
  b[ip + 4] = (flags >> 4) & 3;
  b[ip + 8] = (flags >> 6) & 3;
  b[ip + 12] = static_cast<unsigned char>((tcp / 4) << 4);
  if (n) std::memcpy(b.data() + ip + tcp, d, n);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  InlineUiThread ui;
  TrafficWatcherSettings settings;
  settings.strategy = data[0] & 1 ? TrafficStrategy::RequestOnly : TrafficStrategy::Response;
  settings.mimLines = {".flv:video/x-flv;", ".bin:application/octet-stream;", ".mp4:video/mp4;"};
  settings.signatures = {"464C56_flv", "000000xx66747970_mp4", "FFFB_mp3"};
  settings.hosts = {"youtube.com", "video.mail.ru", "mycdn.me",      "googlevideo.com", "intv.ru",
                    "narod.tv",    "bigmir.net",    "www.tvigle.ru", "music.yandex.ru", "soundcloud.com"};
  std::size_t reports = 0;
  TrafficWatcher watcher(settings, ui, [&](const SniffedReport& r) { reports += r.address.size(); });
  std::size_t at = 1;
  while (at + 3 <= size) {
    const std::uint8_t flags = data[at];
    std::size_t n = static_cast<std::size_t>(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    if (n > size - at) n = size - at;
    if (flags & 1) {
      auto b = WithHeaders(data + at, n, flags);
      watcher.OnIpPacket(b);
    } else if (auto ip = IpPacketOfFrame(flags >> 1, {data + at, n})) {
      watcher.OnIpPacket(*ip);
    }
    at += n;
  }
  return reports == static_cast<std::size_t>(-1);
}
