// The BOOTP/DHCP message of proxy discovery: 240 bytes of fixed fields
// (RFC 2131) and the options (RFC 2132) kept in ascending code order, with
// its serialisation and its parse of an untrusted datagram; and the
// discovery's request and the reading of a reply into a proxy.
//
// Invariant: a parse never reads past the datagram: an option's length is
// checked against what is left before its bytes are taken, and a length of
// 0 or one that runs past the end fails the whole message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/media/proxydiscovery/ProxyInfo.h"

namespace net {

struct DhcpOption {
  uint8_t code = 255;
  std::vector<uint8_t> data;  // the length is its size
};

struct DhcpMsg {
  static constexpr size_t kFixedSize = 240;
  static constexpr uint32_t kMagic = 0x63538263;  // 99, 130, 83, 99 least significant first

  uint8_t op = 0, htype = 0, hlen = 0, hops = 0;
  uint32_t xid = 0;
  uint16_t secs = 0, flags = 0;
  uint8_t ciaddr[4] = {}, yiaddr[4] = {}, siaddr[4] = {}, giaddr[4] = {};
  uint8_t chaddr[16] = {};
  uint8_t sname[64] = {};
  uint8_t file[128] = {};
  uint32_t magic = kMagic;
  std::vector<DhcpOption> options;

  // In code order: after every option of a smaller code; a second option
  // of a code goes right after the first of it; pads go to the end.
  void addOption(uint8_t code, std::span<const uint8_t> data = {});
  const DhcpOption* findOption(uint8_t code) const;
  std::vector<uint8_t> serialize() const;
  static std::optional<DhcpMsg> parse(std::span<const uint8_t> datagram);
};

// The two vendor class tags a reply may carry (a prefix of either counts);
// requests carry the first.
inline constexpr std::string_view kDiscoveryTag = "Vantric Plumo Proxy Auto-Discovery";
inline constexpr std::string_view kDiscoveryTagOther = "Orlenwave Plumo Proxy Auto-Discovery";
inline constexpr size_t kRequestTextLimit = 255;

// The DHCPINFORM of a discovery: its vendor information the text
// "tag=ppadreq;timestamp=T;zone=Z;uri=U" cut at 255 characters.
std::vector<uint8_t> buildDiscoveryRequest(uint32_t xid, uint32_t timestamp, int32_t zone,
                                           std::string_view uri);
// The proxy a reply describes: an ACK (op 2, message type 5) of the
// discovery's vendor class whose vendor information is
// "tag=ppadresp;" and a description with a host and a port other than 0.
std::optional<ProxyInfo> readDiscoveryReply(std::span<const uint8_t> datagram);

}  // namespace net
