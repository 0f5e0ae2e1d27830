// The peer info command's addresses and its AMF0 and AMF3 encodings.
#include "net/p2p/player/RTMFPPeerInfo.h"

#include "platform/sockets/IpAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace net {

namespace {

// The address text with its port, when it is a usable IPv4 address (not
// 127.0.0.1, not link-local).
bool appendPeerInfoAddress(const IpAddress& address, uint16_t port, std::vector<std::string>& out) {
  // A refused address leaves the list as it was. Both callers ignore the result, so such an
  // address simply drops out of the command.
  if (address.kind != IpAddress::kIPv4 || address.isLoopback() || address.isLinkLocal()) return false;
  out.push_back(address.toText() + ":" + std::to_string(port));
  return true;
}

// High byte first; bits above the low 16 are dropped, so a length passed here has to stay below
// 65536.
void putPeerInfoU16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

// AMF3's 29-bit variable-length integer (values below 2^28 here).
void putPeerInfoU29(std::vector<uint8_t>& out, uint32_t value) {
  if (value < 0x80) {
    out.push_back(uint8_t(value));
  } else if (value < 0x4000) {
    out.push_back(uint8_t(0x80 | value >> 7));
    out.push_back(uint8_t(value & 0x7F));
  } else if (value < 0x200000) {
    out.push_back(uint8_t(0x80 | value >> 14));
    out.push_back(uint8_t(0x80 | ((value >> 7) & 0x7F)));
    out.push_back(uint8_t(value & 0x7F));
  } else {
    // The fourth byte carries eight value bits and no continuation flag, so the shifts are 22, 15
    // and 8 instead of multiples of 7. The value 0x200000 becomes 80 C0 80 00.
    out.push_back(uint8_t(0x80 | value >> 22));
    out.push_back(uint8_t(0x80 | ((value >> 15) & 0x7F)));
    out.push_back(uint8_t(0x80 | ((value >> 8) & 0x7F)));
    out.push_back(uint8_t(value));
  }
}

void putPeerInfoString(std::vector<uint8_t>& out, const std::string& text, bool amf3) {
  if (amf3) {
    out.push_back(0x06);
    // The low bit set to 1 marks text that follows inline, not a reference to an earlier string,
    // so a repeated address needs no table. The 11 characters of "setPeerInfo" give 11 * 2 + 1 =
    // 0x17.
    putPeerInfoU29(out, uint32_t(text.size()) << 1 | 1);
  } else {
    out.push_back(0x02);
    putPeerInfoU16(out, uint32_t(text.size()));
  }
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::string> peerInfoAddresses(InterfaceAddressSource& source, uint16_t localPort,
                                           const sockaddr_in* relayed) {
  std::vector<std::string> texts;
  std::vector<std::string> out;
  // When the source fails, the device's addresses are missing but the relay's can still be
  // reported.
  if (source.addresses(AF_INET, texts)) {
    for (const std::string& text : texts) {
      IpAddress address;
      if (address.fromText(text.c_str(), IpAddress::kUnbracketed))
        appendPeerInfoAddress(address, localPort, out);
    }
  }
  if (relayed && relayed->sin_family == AF_INET) {
    IpAddress address;
    address.kind = IpAddress::kIPv4;
    // sin_addr is already in network order, so its bytes copy straight across as a, b, c, d. The
    // port below does need ntohs, because localPort is in host order and both go through the same
    // formatting.
    std::memcpy(address.bytes, &relayed->sin_addr, 4);
    appendPeerInfoAddress(address, ntohs(relayed->sin_port), out);
  }
  return out;
}

std::unique_ptr<TCMessage> makeSetPeerInfoCommand(const std::vector<std::string>& addresses, bool amf3) {
  std::vector<uint8_t> body;
  if (amf3) body.push_back(0);
  putPeerInfoString(body, "setPeerInfo", amf3);
  // The transaction number 0: a double of all zero bits.
  body.push_back(amf3 ? 0x05 : 0x00);
  body.insert(body.end(), 8, 0);
  // Null stands where a command object would be. The markers differ between the encodings: 0x05 is
  // null in AMF0 but a double in AMF3, so the two branches must not be mixed up.
  body.push_back(amf3 ? 0x01 : 0x05);
  for (const std::string& address : addresses) putPeerInfoString(body, address, amf3);
  auto message = std::make_unique<TCMessage>(int32_t(body.size()));
  message->setType(amf3 ? 17 : 20);
  message->setStreamId(0);
  message->setTimestamp(0);
  message->appendPayload(body.data(), int32_t(body.size()));
  return message;
}

}  // namespace net
