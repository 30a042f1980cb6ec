/*
 * Reads captured frames down to their TCP payload: IpPacketOfFrame strips the link-layer header
 * that the pcap link type calls for, and ParseTcpPacket checks the IP packet as IPv4 or IPv6
 * carrying TCP and cuts out the payload and its two numbers. Every offset is checked against the
 * span before it is read, and any failure returns nothing. No state is kept between calls.
 */
#include "korvane/transfer/traffic_packets.h"

#include <cstring>

namespace korvane {
namespace {

// Network (big-endian) order: the bytes 0x05 0xDC give 1500.
std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Copies the 4 bytes as they lie into a native word, so on a little-endian machine the wire bytes
// 00 00 00 01 print as 16777216; the watcher only tests such texts for equality.
std::string MachineOrderText(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return std::to_string(v);
}

constexpr std::uint16_t kEtherIpv4 = 0x0800, kEtherIpv6 = 0x86DD, kEtherVlan = 0x8100, kEtherQinQ = 0x88A8;

std::optional<std::span<const unsigned char>> ByEtherType(std::uint16_t type,
                                                          std::span<const unsigned char> rest) {
  if (type == kEtherIpv4 || type == kEtherIpv6) return rest;
  return std::nullopt;
}

// Loopback headers carry the address family: AF_INET is 2 everywhere, AF_INET6 differs by
// system (10 Linux, 24 OpenBSD/NetBSD, 28 FreeBSD, 30 macOS).
std::optional<std::span<const unsigned char>> ByFamily(std::uint32_t family,
                                                       std::span<const unsigned char> rest) {
  switch (family) {
    case 2:
    case 10:
    case 24:
    case 28:
    case 30:
      return rest;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<TcpPacket> ParseTcpPacket(std::span<const unsigned char> ip) {
  if (ip.empty()) return std::nullopt;
  const unsigned char* p = ip.data();
  std::size_t tcp = 0, end = 0;
  const int version = p[0] >> 4;
  if (version == 4) {
    if (ip.size() < 20) return std::nullopt;
    // IHL counts 32-bit words: a first byte of 0x45 gives version 4 and a 20-byte header.
    const std::size_t ihl = static_cast<std::size_t>(p[0] & 15) * 4;
    const std::size_t total = Be16(p + 2);
    if (ihl < 20 || p[9] != 6) return std::nullopt;
    // Only the first fragment holds the TCP header.
    if ((Be16(p + 6) & 0x1FFF) != 0) return std::nullopt;
    tcp = ihl;
    // A zero total length is what segmentation offload leaves in captured packets.
    end = total == 0 ? ip.size() : total;
  } else if (version == 6) {
    if (ip.size() < 40 || p[6] != 6) return std::nullopt;
    tcp = 40;
    const std::size_t length = Be16(p + 4);
    // The IPv6 payload length excludes the fixed header, so 40 is added back; zero falls back to
    // the captured size as for IPv4.
    end = length == 0 ? ip.size() : 40 + length;
  } else {
    return std::nullopt;
  }
  if (end > ip.size()) end = ip.size();  // cut short by the capture's snap length
  // The TCP data offset at byte 12 counts words, so 0x80 gives 32 bytes with options; an offset
  // past end means the header does not fit.
  if (end < tcp + 20) return std::nullopt;
  const std::size_t dataOffset = static_cast<std::size_t>(p[tcp + 12] >> 4) * 4;
  if (dataOffset < 20 || tcp + dataOffset > end) return std::nullopt;
  TcpPacket out;
  out.payloadOffset = tcp + dataOffset;
  out.payload =
      std::string_view(reinterpret_cast<const char*>(p) + out.payloadOffset, end - out.payloadOffset);
  out.seqText = MachineOrderText(p + tcp + 4);
  out.ackText = MachineOrderText(p + tcp + 8);
  return out;
}

bool HasHttpStart(std::string_view payload) {
  return payload.starts_with("GET /") || payload.starts_with("HTTP/");
}

std::optional<std::span<const unsigned char>> IpPacketOfFrame(int linkType,
                                                              std::span<const unsigned char> f) {
  switch (linkType) {
    case static_cast<int>(LinkType::Raw):
    case kDltRawLinux:
    case static_cast<int>(LinkType::Ipv4):
    case static_cast<int>(LinkType::Ipv6):
      return f;
    case static_cast<int>(LinkType::Null): {
      if (f.size() < 4) return std::nullopt;
      std::uint32_t family;  // written in the capturing machine's order
      std::memcpy(&family, f.data(), 4);
      // A family written in the other byte order reads above 0xFFFF: AF_INET's 2 read across
      // orders is 0x02000000, which the swap turns back into 2.
      if (family > 0xFFFF) family = __builtin_bswap32(family);
      return ByFamily(family, f.subspan(4));
    }
    case static_cast<int>(LinkType::Loop): {
      if (f.size() < 4) return std::nullopt;
      return ByFamily(static_cast<std::uint32_t>(f[0]) << 24 | static_cast<std::uint32_t>(f[1]) << 16 |
                          static_cast<std::uint32_t>(f[2]) << 8 | f[3],
                      f.subspan(4));
    }
    case static_cast<int>(LinkType::Ethernet): {
      // The EtherType follows the two 6-byte MAC addresses; each 802.1Q or 802.1ad tag inserts 4
      // bytes before it, so stacked tags are walked until a non-tag type.
      std::size_t at = 12;
      if (f.size() < at + 2) return std::nullopt;
      std::uint16_t type = Be16(f.data() + at);
      while (type == kEtherVlan || type == kEtherQinQ) {
        at += 4;
        if (f.size() < at + 2) return std::nullopt;
        type = Be16(f.data() + at);
      }
      return ByEtherType(type, f.subspan(at + 2));
    }
    case static_cast<int>(LinkType::LinuxCooked):
      if (f.size() < 16) return std::nullopt;
      // Linux cooked v1 keeps the protocol in the last 2 of its 16 header bytes; v2 puts it first
      // in a 20-byte header.
      return ByEtherType(Be16(f.data() + 14), f.subspan(16));
    case static_cast<int>(LinkType::LinuxCooked2):
      if (f.size() < 20) return std::nullopt;
      return ByEtherType(Be16(f.data()), f.subspan(20));
    default:
      return std::nullopt;
  }
}

}  // namespace korvane
