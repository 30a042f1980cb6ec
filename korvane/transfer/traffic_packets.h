#pragma once
// The IP and TCP layers of a captured packet, as the traffic watcher reads them: where the TCP
// payload starts, its two sequence numbers, and whether the payload starts an HTTP message.
// Everything here is a pure function of the bytes; malformed input yields "not a TCP packet".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

struct TcpPacket {
  // Offset of the payload from the first byte of the IP header (the watcher's LastHttpStart).
  std::size_t payloadOffset = 0;
  std::string_view payload;  // views the packet's bytes
  // The sequence and acknowledgement numbers as the watcher compares them: the 32-bit words in
  // the machine's byte order, as unsigned decimal text.
  std::string seqText, ackText;
};

// IPv4 (header length from IHL; later fragments skipped) or IPv6 (TCP directly after the fixed
// 40-byte header; packets with extension headers skipped). The payload ends where the IP
// header's length says (link-layer padding is not payload). Nothing when the packet is not
// TCP or is shorter than its headers.
std::optional<TcpPacket> ParseTcpPacket(std::span<const unsigned char> ip);

// True when the payload starts an HTTP request or response the watcher follows.
bool HasHttpStart(std::string_view payload);

// Link-layer types of pcap files (the DLT_/LINKTYPE_ values) the watcher can strip.
enum class LinkType : int {
  Null = 0,  // BSD loopback: 4-byte address family
  Ethernet = 1,
  Raw = 101,          // raw IP (LINKTYPE_RAW)
  Loop = 108,         // OpenBSD loopback: 4-byte address family, network order
  LinuxCooked = 113,  // Linux "any" device, v1
  Ipv4 = 228,
  Ipv6 = 229,
  LinuxCooked2 = 276,
};
// The DLT_ value libpcap reports for LINKTYPE_RAW on Linux.
inline constexpr int kDltRawLinux = 12;

// The IP packet inside a captured frame of that link type; nothing when the frame does not
// carry IPv4 or IPv6 or the type is unknown. VLAN tags on Ethernet are skipped.
std::optional<std::span<const unsigned char>> IpPacketOfFrame(int linkType,
                                                              std::span<const unsigned char> frame);

}  // namespace korvane
