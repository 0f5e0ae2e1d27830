// The address record, the resolver call and the TCP and UDP wrappers,
// against python3 socketserver servers on 127.0.0.1.
#include "platform/sockets/PrimitiveSockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/sockets/tests/LoopbackServer.h"
#include "platform/sockets/tests/TestAddresses.h"

static_assert(sizeof(NET_SOCKETS_TEST_DIR) > 1);

namespace net::test {
namespace {

TEST(SocketAddressTest, StoresAndWildcards) {
  PlatformSocketAddress record;
  EXPECT_FALSE(record.isValid());
  EXPECT_EQ(record.length(), 0u);

  record.setAnyAddress(kFamilyIPv4);
  EXPECT_TRUE(record.isValid());
  EXPECT_EQ(record.length(), sizeof(sockaddr_in));
  EXPECT_EQ(record.family(), kFamilyIPv4);
  record.setPort(843);
  EXPECT_EQ(record.port(), 843);

  record.setAnyAddress(kFamilyIPv6);
  EXPECT_EQ(record.length(), sizeof(sockaddr_in6));
  EXPECT_EQ(record.family(), kFamilyIPv6);

  record.setAnyAddress(AF_UNIX);
  EXPECT_FALSE(record.isValid());

  // Too long for the record: cleared, validity as it was.
  uint8_t tooLong[64] = {1, 2, 3};
  PlatformSocketAddress valid = ipv4("127.0.0.1", 80);
  valid.setFromSockaddr(tooLong, sizeof tooLong);
  EXPECT_TRUE(valid.isValid());
  EXPECT_EQ(valid.length(), 0u);
  EXPECT_EQ(valid.family(), 0);
  PlatformSocketAddress invalid;
  invalid.setFromSockaddr(tooLong, sizeof tooLong);
  EXPECT_FALSE(invalid.isValid());

  PlatformSocketAddress moved = PlatformSocketAddress::withPort(ipv6("::1", 1), 4000);
  EXPECT_EQ(moved.port(), 4000);
  EXPECT_EQ(moved.family(), kFamilyIPv6);
  EXPECT_FALSE(PlatformSocketAddress::withPort(PlatformSocketAddress(), 1).isValid());
  EXPECT_TRUE(PlatformSocketAddress().toText().empty());
}

TEST(SocketAddressTest, EqualsAndSameHost) {
  struct Case {
    PlatformSocketAddress a, b;
    bool equal, sameHost;
  } cases[] = {
      {PlatformSocketAddress(), PlatformSocketAddress(), true, true},
      {PlatformSocketAddress(), ipv4("127.0.0.1", 1), false, false},
      {ipv4("127.0.0.1", 1), ipv4("127.0.0.1", 1), true, true},
      {ipv4("127.0.0.1", 1), ipv4("127.0.0.1", 2), false, true},
      {ipv4("127.0.0.1", 1), ipv4("127.0.0.2", 1), false, false},
      {ipv6("::1", 5), ipv6("::1", 6), false, true},
      // Different hosts that share the first bytes of the record.
      {ipv6("fe80::1", 5), ipv6("fe80::2", 5), false, false},
      {ipv4("0.0.0.0", 5), ipv6("::", 5), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformSocketAddress::equals(c.a, c.b), c.equal);
    EXPECT_EQ(PlatformSocketAddress::sameHost(c.a, c.b), c.sameHost);
  }
}

TEST(SocketAddressTest, ResolvesNumericAndLocalhostOnly) {
  EXPECT_EQ(resolveAddresses("localhost", 1, 0, nullptr, true), kResolveFailure);
  addrinfo* list = reinterpret_cast<addrinfo*>(1);
  EXPECT_EQ(resolveAddresses("[::1", 80, 0, &list, true), kResolveFailure);
  EXPECT_EQ(list, nullptr);

  struct Case {
    const char* host;
    bool stream;
    int family;
  } cases[] = {{"127.0.0.1", true, AF_INET},
               {"[::1]", true, AF_INET6},
               {"::1", false, AF_INET6},
               {"localhost", true, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(resolveAddresses(c.host, 8080, 0, &list, c.stream), 0) << c.host;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ai_socktype, c.stream ? SOCK_STREAM : SOCK_DGRAM);
    if (c.family) {
      EXPECT_EQ(list->ai_family, c.family);
    }
    std::string text;
    int port = 0, family = 0;
    addressToText(list->ai_addr, list->ai_addrlen, text, port, family);
    EXPECT_EQ(port, 8080);
    freeaddrinfo(list);
  }
}

// Counts lookups and fails them all.
class RefusingResolver : public HostResolver {
 public:
  bool lookUpIPv4(const char*, in_addr&) override {
    ++calls;
    return false;
  }
  std::atomic<int> calls{0};
};

bool waitReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, 5000) == 1;
}

TEST(PrimitiveSocketTCPTest, LocalhostAndEmptyHostConnectWithoutTheResolver) {
  LoopbackServer server("echo");
  ASSERT_GT(server.port(), 0);
  RefusingResolver resolver;
  for (const char* host : {"localhost", "", "127.0.0.1"}) {
    PlatformPrimitiveSocketTCP tcp(&resolver);
    ASSERT_TRUE(tcp.connect(host, server.port(), false)) << host;
    EXPECT_TRUE(tcp.isOpen());
    EXPECT_TRUE(tcp.blocking());
    EXPECT_EQ(tcp.remoteAddress().port(), server.port());
    EXPECT_EQ(tcp.remotePort(), server.port());
    EXPECT_NE(tcp.localPort(), 0);
    std::string text;
    int port = 0;
    tcp.remoteAddressText(text, port);
    EXPECT_EQ(text, "127.0.0.1");
    EXPECT_EQ(tcp.send("ping", 4), 4);
    char reply[8] = {};
    EXPECT_EQ(tcp.receive(reply, sizeof reply), 4);
    EXPECT_STREQ(reply, "ping");
    EXPECT_EQ(tcp.pendingError(), 0);
  }
  EXPECT_EQ(resolver.calls, 0);
}

TEST(PrimitiveSocketTCPTest, UnknownNameFailsAndTheDescriptorIsReused) {
  RefusingResolver resolver;
  PlatformPrimitiveSocketTCP tcp(&resolver);
  EXPECT_FALSE(tcp.connect("no-such-host.invalid", 80, false));
  const int fd = tcp.fd();
  EXPECT_NE(fd, -1);
  EXPECT_FALSE(tcp.connect("no-such-host.invalid", 80, false));
  EXPECT_EQ(tcp.fd(), fd);
  EXPECT_EQ(resolver.calls, 2);
}

TEST(PrimitiveSocketTCPTest, RefusedConnectLeavesTheWrapperClosed) {
  int port;
  {
    LoopbackServer server("echo");
    port = server.port();
  }
  PlatformPrimitiveSocketTCP tcp;
  EXPECT_FALSE(tcp.connect("127.0.0.1", port, false));
  EXPECT_FALSE(tcp.isOpen());
  EXPECT_EQ(tcp.pendingError(), -1);
  EXPECT_EQ(tcp.pollReadable(), -1);
  EXPECT_FALSE(tcp.connectAddress(ipv6("::1", static_cast<uint16_t>(port))));
}

TEST(PrimitiveSocketTCPTest, PeerCloseIsMinusOneWhileBlockingAndZeroAfter) {
  LoopbackServer server("send-close", 3);
  for (bool nonBlocking : {false, true}) {
    PlatformPrimitiveSocketTCP tcp;
    ASSERT_TRUE(tcp.connectAddress(ipv4("127.0.0.1", static_cast<uint16_t>(server.port()))));
    if (nonBlocking) {
      ASSERT_TRUE(tcp.setNonBlocking());
    }
    uint8_t bytes[16];
    int got = 0;
    while (got < 3) {
      ASSERT_TRUE(waitReadable(tcp.fd()));
      const int count = tcp.receive(bytes + got, sizeof bytes - got);
      ASSERT_GT(count, 0);
      got += count;
    }
    EXPECT_EQ(bytes[2], patternByte(2));
    ASSERT_TRUE(waitReadable(tcp.fd()));
    EXPECT_EQ(tcp.pollReadable(), 1);
    EXPECT_EQ(tcp.receive(bytes, sizeof bytes), nonBlocking ? 0 : -1);
    EXPECT_TRUE(tcp.close());
    EXPECT_TRUE(tcp.close());
    EXPECT_FALSE(tcp.isOpen());
  }
}

TEST(PrimitiveSocketTCPTest, AdoptedDescriptorKnowsBothNames) {
  LoopbackServer server("echo");
  PlatformPrimitiveSocketTCP first;
  ASSERT_TRUE(first.connect("localhost", server.port(), true));
  PlatformPrimitiveSocketTCP adopted;
  adopted.adoptDescriptor(dup(first.fd()));
  EXPECT_TRUE(PlatformSocketAddress::equals(adopted.remoteAddress(), first.remoteAddress()));
  EXPECT_TRUE(PlatformSocketAddress::equals(adopted.localAddress(), first.localAddress()));
}

TEST(PrimitiveSocketUDPTest, DatagramsOnLoopback) {
  PlatformPrimitiveSocketUDP receiver;
  PlatformPrimitiveSocketUDP sender;
  EXPECT_FALSE(receiver.setReuseAddress(true));  // not open yet
  ASSERT_TRUE(receiver.open(kFamilyIPv4));
  EXPECT_FALSE(receiver.blocking());
  EXPECT_TRUE(receiver.setReuseAddress(true));
  ASSERT_TRUE(receiver.bind(ipv4("127.0.0.1", 0)));
  const int port = receiver.localPort();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(sender.open(0));
  EXPECT_EQ(sender.sendTo("datagram", 8, ipv4("127.0.0.1", static_cast<uint16_t>(port))), 8);
  ASSERT_TRUE(waitReadable(receiver.fd()));
  char bytes[16] = {};
  PlatformSocketAddress from;
  EXPECT_EQ(receiver.receiveFrom(bytes, sizeof bytes, from), 8);
  EXPECT_STREQ(bytes, "datagram");
  EXPECT_EQ(from.port(), sender.localPort());
  EXPECT_EQ(receiver.receiveFrom(bytes, sizeof bytes, from), -1);  // nothing more: EAGAIN
  // An opened wrapper never broadcasts.
  EXPECT_EQ(sender.broadcast("x", 1, port), 0);
  // Membership needs a group of the socket's family.
  EXPECT_FALSE(receiver.setMulticastMembership(true, ipv6("ff02::1", 0)));
  EXPECT_TRUE(receiver.close());
  EXPECT_TRUE(receiver.close());
  EXPECT_FALSE(receiver.setMulticastMembership(true, ipv4("224.0.0.1", 0)));
}

TEST(PrimitiveSocketUDPTest, IPv6SourcesKeepTheirWholeAddress) {
  PlatformPrimitiveSocketUDP receiver;
  PlatformPrimitiveSocketUDP sender;
  ASSERT_TRUE(receiver.open(kFamilyIPv6));
  if (!receiver.bind(ipv6("::1", 0))) GTEST_SKIP() << "no IPv6 loopback";
  sockaddr_in6 name{};
  socklen_t length = sizeof name;
  getsockname(receiver.fd(), reinterpret_cast<sockaddr*>(&name), &length);
  ASSERT_TRUE(sender.open(kFamilyIPv6));
  ASSERT_TRUE(sender.bind(ipv6("::1", 0)));
  EXPECT_EQ(sender.sendTo("six", 3, ipv6("::1", ntohs(name.sin6_port))), 3);
  ASSERT_TRUE(waitReadable(receiver.fd()));
  char bytes[8];
  PlatformSocketAddress from;
  EXPECT_EQ(receiver.receiveFrom(bytes, sizeof bytes, from), 3);
  EXPECT_EQ(from.length(), sizeof(sockaddr_in6));
  EXPECT_TRUE(PlatformSocketAddress::sameHost(from, ipv6("::1", 0)));
}

}  // namespace
}  // namespace net::test
