// libFuzzer target of the DHCP parse and the discovery's reply reading: any
// datagram. The parse must never read past the datagram (the address
// sanitizer catches an overrun); a message it accepts serialises to the
// size its options give and parses again with as many options; reading a
// reply must end on every input, a proxy it answers having a host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "net/media/proxydiscovery/DhcpMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace net;
  const std::span<const uint8_t> datagram(data, size);
  if (const std::optional<DhcpMsg> message = DhcpMsg::parse(datagram)) {
    size_t expected = DhcpMsg::kFixedSize;
    for (const DhcpOption& option : message->options)
      expected += option.code == 0 || option.code == 255 ? 1 : 2 + option.data.size();
    const std::vector<uint8_t> bytes = message->serialize();
    if (bytes.size() != expected) std::abort();
    const std::optional<DhcpMsg> again = DhcpMsg::parse(bytes);
    if (!again || again->options.size() != message->options.size()) std::abort();
  }
  if (const std::optional<ProxyInfo> proxy = readDiscoveryReply(datagram)) {
    if (proxy->host.empty()) std::abort();
  }
  return 0;
}
