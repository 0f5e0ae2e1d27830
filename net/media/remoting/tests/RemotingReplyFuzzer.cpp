// libFuzzer target of the remoting packet's reply parse: any reply bytes,
// whose first byte also sets how much of each value the script side takes.
// The parse must end on every input without reading past it (the address
// sanitizer catches an overrun), and every value it hands on must lie
// inside the reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "net/media/remoting/FAPPacket.h"

namespace {

struct Client final : net::RemotingClient {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  int32_t take = 0;  // bytes a value takes; 0 ends the value early

  uint16_t packetVersion() override { return 3; }
  Delivery deliver(std::string_view, const uint8_t* data, int32_t length, bool, bool) override {
    if (length < 0 || data < begin || data + length > end) std::abort();
    Delivery delivery;
    if (take == 0 || take > length) return delivery;
    delivery.consumed = take;
    delivery.handled = (take & 1) != 0;
    delivery.answeredCallId = take;
    return delivery;
  }
  void reportStatus(std::string_view, std::string_view, std::string_view, std::string_view) override {}
  void removeResponder(int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // A heap copy of exactly the reply, so a read past it is caught.
  const std::vector<uint8_t> reply(data + 1, data + size);
  Client client;
  client.take = data[0] % 16;
  client.begin = reply.data();
  client.end = reply.data() + reply.size();
  net::FAPPacket packet("http://gateway.invalid/amf", client);
  packet.parseResponse(reply.data(), int32_t(reply.size()));
  return 0;
}
