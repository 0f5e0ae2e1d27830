// The platform UDP socket and the numeric resolution under it, over the
// loopback addresses, with socat as the far peer both ways: numeric
// addresses only, the bind rules (one descriptor, IPv6-only sockets), the
// three send results (a datagram over the IPv4 limit is "too long"), a
// receive that reports the local and the sender's address, and a wake that
// ends a waiting receive at once.
#include "platform/sockets/PlatformDatagramSocket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/sockets/AddressInfoList.h"

namespace net {
namespace {

class TestDatagramSocket final : public PlatformDatagramSocket {
 public:
  void closeOwner() override { ++closeOwnerCalls; }
  int closeOwnerCalls = 0;
};

const addrinfo* resolveDatagram(AddressInfoList& list, const char* host, int port) {
  return resolveAddressList(list, host, port, AI_NUMERICHOST, AF_UNSPEC, SOCK_DGRAM, IPPROTO_UDP);
}

bool bindTo(PlatformDatagramSocket& socket, const char* host, int port = 0) {
  AddressInfoList list;
  return socket.bind(resolveDatagram(list, host, port));
}

// Waits until a UDP socket is bound to the local port (ss lists it).
bool waitForUdpPort(int port) {
  const std::string command = "ss -lnuH 'sport = :" + std::to_string(port) + "' | grep -q .";
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (std::system(command.c_str()) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A port no socket holds at the moment of the call.
int freeUdpPort() {
  TestDatagramSocket probe;
  if (!bindTo(probe, "127.0.0.1")) return 0;
  return probe.getLocalPort();
}

TEST(AddressInfoListTest, ResolvesNumericAddressesOnly) {
  struct Case {
    const char* host;
    int family;  // 0: no entries
  } const cases[] = {
      {"127.0.0.1", AF_INET}, {"0.0.0.0", AF_INET}, {"::1", AF_INET6},
      {"::", AF_INET6},       {"localhost", 0},     {"not an address", 0},
  };
  for (const Case& c : cases) {
    AddressInfoList list;
    const addrinfo* first = resolveDatagram(list, c.host, 53);
    EXPECT_EQ(first != nullptr, c.family != 0) << c.host;
    EXPECT_EQ(list.empty(), c.family == 0) << c.host;
    if (first) {
      EXPECT_EQ(first->ai_family, c.family) << c.host;
    }
  }
  // A failed resolution leaves the list empty, also after a good one.
  AddressInfoList list;
  ASSERT_NE(resolveDatagram(list, "127.0.0.1", 1), nullptr);
  EXPECT_EQ(resolveDatagram(list, "localhost", 1), nullptr);
  EXPECT_TRUE(list.empty());
}

TEST(AddressInfoListTest, UnspecifiedAddressTexts) {
  for (const char* text : {"0.0.0.0", "::", "0", "0:0::0"})
    EXPECT_TRUE(isUnspecifiedAddressText(text)) << text;
  for (const char* text : {"", "127.0.0.1", "::1", "0.0.0.1"})
    EXPECT_FALSE(isUnspecifiedAddressText(text)) << text;
}

TEST(PlatformDatagramSocketTest, BindsOnceAndReportsItsAddresses) {
  TestDatagramSocket socket;
  std::string text = "stale";
  EXPECT_FALSE(socket.getLocalAddress(text, nullptr));
  EXPECT_EQ(text, "");
  EXPECT_EQ(socket.getLocalPort(), 0);
  EXPECT_FALSE(socket.bind(nullptr));
  ASSERT_TRUE(bindTo(socket, "127.0.0.1"));
  int family = 0;
  EXPECT_TRUE(socket.getLocalAddress(text, &family));
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_EQ(family, AF_INET);
  EXPECT_GT(socket.getLocalPort(), 0);
  // Unconnected: no peer.
  EXPECT_FALSE(socket.getRemoteAddress(text, &family));
  EXPECT_EQ(text, "");
  EXPECT_EQ(socket.getRemotePort(), 0);
  // One descriptor a socket.
  EXPECT_FALSE(bindTo(socket, "127.0.0.1"));
  EXPECT_TRUE(socket.close());
  EXPECT_FALSE(socket.close());
  EXPECT_EQ(socket.descriptor(), -1);
  EXPECT_EQ(socket.closeOwnerCalls, 0);
}

TEST(PlatformDatagramSocketTest, IPv6SocketsAreIPv6Only) {
  TestDatagramSocket v6;
  ASSERT_TRUE(bindTo(v6, "::"));
  int only = 0;
  socklen_t length = sizeof only;
  ASSERT_EQ(getsockopt(v6.descriptor(), IPPROTO_IPV6, IPV6_V6ONLY, &only, &length), 0);
  EXPECT_EQ(only, 1);
  // So an IPv4 socket can take the same port.
  TestDatagramSocket v4;
  EXPECT_TRUE(bindTo(v4, "0.0.0.0", v6.getLocalPort()));
}

TEST(PlatformDatagramSocketTest, SendResults) {
  TestDatagramSocket socket;
  AddressInfoList target;
  std::vector<uint8_t> bytes(65508, 'x');
  EXPECT_EQ(socket.send(bytes.data(), 4, resolveDatagram(target, "127.0.0.1", 9)),
            PlatformDatagramSocket::kSendFailed);  // no descriptor
  ASSERT_TRUE(bindTo(socket, "127.0.0.1"));
  EXPECT_EQ(socket.send(bytes.data(), bytes.size(), resolveDatagram(target, "127.0.0.1", freeUdpPort())),
            PlatformDatagramSocket::kMessageTooLong);
  EXPECT_EQ(socket.send(bytes.data(), 65507, resolveDatagram(target, "127.0.0.1", freeUdpPort())),
            PlatformDatagramSocket::kSent);
  // IPv6 target from an IPv4 socket; unconnected send without a target.
  EXPECT_EQ(socket.send(bytes.data(), 4, resolveDatagram(target, "::1", 9)),
            PlatformDatagramSocket::kSendFailed);
  EXPECT_EQ(socket.send(bytes.data(), 4, nullptr), PlatformDatagramSocket::kSendFailed);
}

TEST(PlatformDatagramSocketTest, SendsToSocat) {
  const int port = freeUdpPort();
  ASSERT_GT(port, 0);
  const std::string command =
      "timeout 10 socat -u UDP4-RECVFROM:" + std::to_string(port) + ",bind=127.0.0.1 STDOUT";
  FILE* peer = popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(waitForUdpPort(port));
  TestDatagramSocket socket;
  ASSERT_TRUE(bindTo(socket, "127.0.0.1"));
  AddressInfoList target;
  ASSERT_TRUE(socket.connect(resolveDatagram(target, "127.0.0.1", port)));
  std::string text;
  EXPECT_TRUE(socket.getRemoteAddress(text, nullptr));
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_EQ(socket.getRemotePort(), port);
  const std::string message("one\0datagram", 12);
  EXPECT_EQ(socket.send(message.data(), message.size(), nullptr), PlatformDatagramSocket::kSent);
  std::string received;
  char buffer[256];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, peer)) > 0) received.append(buffer, got);
  EXPECT_EQ(pclose(peer), 0);
  EXPECT_EQ(received, message);
}

TEST(PlatformDatagramSocketTest, ReceivesFromSocat) {
  TestDatagramSocket socket;
  ASSERT_TRUE(bindTo(socket, "127.0.0.1"));
  const int port = socket.getLocalPort();
  const int sourcePort = freeUdpPort();
  const std::string command =
      "printf 'from socat' | timeout 10 socat -u STDIN UDP4-SENDTO:127.0.0.1:" + std::to_string(port) +
      ",sourceport=" + std::to_string(sourcePort);
  ASSERT_EQ(std::system(command.c_str()), 0);
  char buffer[64];
  size_t size = sizeof buffer;
  std::string sourceText, localText;
  int source = 0, local = 0;
  ASSERT_TRUE(socket.receive(buffer, size, sourceText, source, localText, local, 2000));
  EXPECT_EQ(std::string(buffer, size), "from socat");
  EXPECT_EQ(sourceText, "127.0.0.1");
  EXPECT_EQ(source, sourcePort);
  EXPECT_EQ(localText, "127.0.0.1");
  EXPECT_EQ(local, port);
  // Nothing more: a time-out clears every output.
  size = sizeof buffer;
  EXPECT_FALSE(socket.receive(buffer, size, sourceText, source, localText, local, 20));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(sourceText, "");
  EXPECT_EQ(localText, "");
  EXPECT_EQ(source, 0);
  EXPECT_EQ(local, 0);
}

TEST(PlatformDatagramSocketTest, WakeEndsAWaitingReceive) {
  TestDatagramSocket socket;
  ASSERT_TRUE(bindTo(socket, "127.0.0.1"));
  bool received = true;
  const auto start = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    char buffer[16];
    size_t size = sizeof buffer;
    std::string sourceText, localText;
    int source = 0, local = 0;
    received = socket.receive(buffer, size, sourceText, source, localText, local, 10000);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  socket.wakeReceiver();
  waiter.join();
  EXPECT_FALSE(received);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(socket.close());
}

}  // namespace
}  // namespace net
