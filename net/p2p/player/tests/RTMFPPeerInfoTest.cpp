// The "setPeerInfo" command: which of the device's addresses it lists (not
// 127.0.0.1, not 169.254.x.x, the relay's last) and its AMF0 and AMF3
// bytes; and the interface sending it with its direct socket's port.
#include "net/p2p/player/RTMFPPeerInfo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <thread>

#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

using Bytes = std::vector<uint8_t>;

struct ListedAddresses : InterfaceAddressSource {
  bool addresses(int family, std::vector<std::string>& out) override {
    if (family != AF_INET) return false;
    out = listed;
    return true;
  }
  std::vector<std::string> listed;
};

TEST(RTMFPPeerInfoTest, AddressesLeaveOutLoopbackAndLinkLocal) {
  ListedAddresses source;
  source.listed = {"10.1.2.3", "127.0.0.1", "169.254.7.7", "192.168.0.9", "not an address", "169.253.0.1"};
  sockaddr_in relayed{};
  relayed.sin_family = AF_INET;
  relayed.sin_port = htons(49152);
  inet_pton(AF_INET, "203.0.113.5", &relayed.sin_addr);
  EXPECT_EQ(peerInfoAddresses(source, 1935, &relayed),
            (std::vector<std::string>{"10.1.2.3:1935", "192.168.0.9:1935", "169.253.0.1:1935",
                                      "203.0.113.5:49152"}));
  inet_pton(AF_INET, "169.254.1.1", &relayed.sin_addr);
  EXPECT_EQ(peerInfoAddresses(source, 7, &relayed).size(), 3u)
      << "a link-local relay address is left out too";
  EXPECT_EQ(peerInfoAddresses(source, 7, nullptr).size(), 3u);
}

TEST(RTMFPPeerInfoTest, CommandBytes) {
  const std::vector<std::string> addresses = {"10.0.0.1:5"};
  const auto amf0 = makeSetPeerInfoCommand(addresses, false);
  EXPECT_EQ(amf0->type(), 20);
  Bytes expected = {0x02, 0, 11, 's', 'e', 't',  'P', 'e', 'e', 'r', 'I', 'n', 'f', 'o', 0,   0,   0,   0,  0,
                    0,    0, 0,  0,   5,   0x02, 0,   10,  '1', '0', '.', '0', '.', '0', '.', '1', ':', '5'};
  EXPECT_EQ(Bytes(amf0->payload(), amf0->payload() + amf0->length()), expected);
  const auto amf3 = makeSetPeerInfoCommand(addresses, true);
  EXPECT_EQ(amf3->type(), 17);
  expected = {0, 0x06, 23, 's', 'e', 't',  'P',  'e', 'e', 'r', 'I', 'n', 'f', 'o', 0x05, 0,   0,   0,
              0, 0,    0,  0,   0,   0x01, 0x06, 21,  '1', '0', '.', '0', '.', '0', '.',  '1', ':', '5'};
  EXPECT_EQ(Bytes(amf3->payload(), amf3->payload() + amf3->length()), expected);
}

struct CommandHost : RTMFPConnectionHost {
  void queueStatusEvent(const char*, const char*) override {}
  void sendCommand(TCMessage* message) override { sent.reset(message); }
  std::unique_ptr<TCMessage> sent;
};

class RTMFPPeerInfoSendTest : public RTMFPUtil::test::UtilTest {};

TEST_F(RTMFPPeerInfoSendTest, InterfaceListsItsAddressesAtTheDirectPort) {
  CommandHost host;
  RTMFPInterface rtmfp(&host, RTMFPSettings{});
  ListedAddresses source;
  source.listed = {"10.9.8.7"};
  rtmfp.sendPeerInfo(source, false);
  EXPECT_EQ(host.sent, nullptr) << "no direct socket yet";
  std::thread network([&] {
    if (rtmfp.connect(nullptr, 0, "rtmfp:")) rtmfp.run();
  });
  for (int i = 0; i < 500 && rtmfp.status().state() != RtmfpInterfaceStatus::kRunning; ++i) usleep(10000);
  rtmfp.sendPeerInfo(source, false);
  ASSERT_NE(host.sent, nullptr);
  const std::string port = std::to_string(rtmfp.directSocket().localPort());
  const std::string tail = "10.9.8.7:" + port;
  const std::string body(reinterpret_cast<const char*>(host.sent->payload()), host.sent->length());
  EXPECT_TRUE(body.ends_with(tail)) << body;
  rtmfp.closeAndWait();
  network.join();
}

}  // namespace
}  // namespace net
