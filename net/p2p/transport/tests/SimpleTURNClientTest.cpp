// The TURN client's bytes, answers and timers on a recording endpoint; its
// messages decoded by tshark's STUN dissector from a capture the test
// writes; and allocations against coturn on 127.0.0.1 with a datagram
// relayed between two clients.
#include "net/p2p/transport/SimpleTURNClient.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "net/p2p/transport/tests/CoturnServer.h"
#include "net/p2p/transport/tests/EndpointFixture.h"
#include "net/p2p/transport/tests/TurnAnswers.h"

namespace RTMFP::test {
namespace {

struct RecordingTURNAdapter : ITURNClientAdapter {
  struct Received {
    Bytes bytes;
    sockaddr_storage source;
    int32_t interfaceId;
  };
  void onTURNAllocated(SimpleTURNClient*, void*) override { ++allocated; }
  void onTURNAllocationFailed(SimpleTURNClient*, void*) override { ++failed; }
  void onTURNReceive(SimpleTURNClient*, void*, const uint8_t* bytes, uint32_t length, const sockaddr* source,
                     uint32_t sourceLength, int32_t interfaceId) override {
    Received entry{Bytes(bytes, bytes + length), {}, interfaceId};
    memcpy(&entry.source, source, sourceLength);
    received.push_back(entry);
  }
  void sendToTURNServer(SimpleTURNClient*, void*, const uint8_t* bytes, uint32_t length, const sockaddr*,
                        uint32_t) override {
    sent.emplace_back(bytes, bytes + length);
  }
  int allocated = 0;
  int failed = 0;
  std::vector<Bytes> sent;
  std::vector<Received> received;
};

sockaddr_in turnIPv4(const char* text, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, text, &address.sin_addr);
  return address;
}

sockaddr_in6 turnIPv6(const char* text, uint16_t port) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(port);
  inet_pton(AF_INET6, text, &address.sin6_addr);
  return address;
}

const sockaddr* asSockaddr(const void* address) { return static_cast<const sockaddr*>(address); }

uint32_t stunU16(const Bytes& bytes, size_t at) { return uint32_t(bytes[at]) << 8 | bytes[at + 1]; }

class SimpleTURNClientTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    client = new SimpleTURNClient(instance, &adapter, this);
  }
  void TearDown() override {
    client->close();
    client->release();
    EndpointTest::TearDown();
  }
  void advance(uint32_t milliseconds) {
    platform.clock += milliseconds;
    instance->serviceTimers();
  }
  void startIPv4() {
    sockaddr_in server = turnIPv4("127.0.0.1", 3478);
    ASSERT_TRUE(client->start(asSockaddr(&server), AF_INET));
    advance(0);
  }
  // Allocated with the given lifetime answer.
  void allocate(uint32_t lifetime) {
    startIPv4();
    ASSERT_EQ(adapter.sent.size(), 1u);
    Bytes success = turnAnswer(0x0103, adapter.sent.back(),
                               {{0x0016, relayedValue()}, {0x000D, lifetimeValue(lifetime)}});
    client->receive(success.data(), uint32_t(success.size()), nullptr, 0, 3);
    ASSERT_TRUE(client->isAllocated());
  }

  RecordingTURNAdapter adapter;
  SimpleTURNClient* client = nullptr;
};

TEST_F(SimpleTURNClientTest, RequestBytes) {
  client->setNextTransactionNumber(uint64_t(1) << 32 | 2);
  startIPv4();
  ASSERT_EQ(adapter.sent.size(), 1u);
  const Bytes expected = {0x00, 0x03, 0x00, 0x08, 0x21, 0x12, 0xA4, 0x42, 0,    0,    0,    1,    0,    0,
                          0,    1,    0,    0,    0,    2,    0x00, 0x19, 0x00, 0x04, 0x11, 0x00, 0x00, 0x00};
  EXPECT_EQ(adapter.sent[0], expected);

  // To an IPv6 server: REQUESTED-ADDRESS-FAMILY follows, 36 bytes; with a
  // 5-byte software text, its attribute of length 5 and 3 padding bytes.
  sockaddr_in6 server6 = turnIPv6("::1", 3478);
  ASSERT_TRUE(client->setSoftware("Plumo"));
  ASSERT_TRUE(client->start(asSockaddr(&server6), AF_INET6));
  advance(0);
  ASSERT_EQ(adapter.sent.size(), 2u);
  const Bytes& six = adapter.sent[1];
  ASSERT_EQ(six.size(), 48u);
  EXPECT_EQ(stunU16(six, 2), 28u);
  EXPECT_EQ(Bytes(six.begin() + 28, six.begin() + 36), (Bytes{0x00, 0x17, 0x00, 0x04, 0x02, 0, 0, 0}));
  EXPECT_EQ(Bytes(six.begin() + 36, six.begin() + 41), (Bytes{0x80, 0x22, 0x00, 0x05, 'P'}));
  EXPECT_EQ(six[15], 1u) << "one transaction number a message";
  ASSERT_TRUE(client->setSoftware(nullptr));
  ASSERT_TRUE(client->start(asSockaddr(&server6), AF_INET6));
  advance(0);
  EXPECT_EQ(adapter.sent.back().size(), 36u);
  EXPECT_EQ(stunU16(adapter.sent.back(), 2), 16u);
}

TEST_F(SimpleTURNClientTest, SoftwareTextOver1024BytesIsRefused) {
  EXPECT_TRUE(client->setSoftware(std::string(1024, 'x').c_str()));
  EXPECT_FALSE(client->setSoftware(std::string(1025, 'x').c_str()));
  startIPv4();
  EXPECT_EQ(adapter.sent.back().size(), 28u) << "no software text is left";
}

TEST_F(SimpleTURNClientTest, StartRefusals) {
  sockaddr_in server = turnIPv4("127.0.0.1", 3478);
  EXPECT_FALSE(client->start(asSockaddr(&server), AF_UNIX));
  sockaddr bad{};
  bad.sa_family = AF_UNIX;
  EXPECT_FALSE(client->start(&bad, AF_INET));
  EXPECT_TRUE(client->start(nullptr, AF_INET)) << "no address: idle";
  advance(10000);
  EXPECT_TRUE(adapter.sent.empty());
  client->close();
  EXPECT_FALSE(client->start(asSockaddr(&server), AF_INET));
}

TEST_F(SimpleTURNClientTest, RefreshDelayTable) {
  const struct {
    uint32_t lifetime;
    uint32_t delay;
  } cases[] = {{0, 1000},
               {1, 1000},
               {8, 8000},
               {600, 526000},
               {3600, 3151000},
               {3601, 3151000},
               {0xffffffff, 3151000}};
  for (const auto& c : cases) EXPECT_EQ(SimpleTURNClient::refreshDelay(c.lifetime), c.delay) << c.lifetime;
}

TEST_F(SimpleTURNClientTest, AllocationRefreshesAfterTheLifetimeThenEveryFiveSeconds) {
  allocate(600);
  EXPECT_EQ(adapter.allocated, 1);
  sockaddr_storage relayed{};
  uint32_t length = 0;
  ASSERT_TRUE(client->getRelayedAddress(&relayed, &length));
  ASSERT_EQ(length, sizeof(sockaddr_in));
  const auto& in4 = reinterpret_cast<const sockaddr_in&>(relayed);
  EXPECT_EQ(ntohs(in4.sin_port), 40000);
  char text[INET_ADDRSTRLEN];
  EXPECT_STREQ(inet_ntop(AF_INET, &in4.sin_addr, text, sizeof text), "192.0.2.7");

  advance(525999);
  EXPECT_EQ(adapter.sent.size(), 1u);
  advance(1);
  ASSERT_EQ(adapter.sent.size(), 2u);
  EXPECT_EQ(stunU16(adapter.sent[1], 0), 0x0004u);
  EXPECT_EQ(adapter.sent[1].size(), 20u) << "a Refresh carries no attributes";
  advance(5000);
  ASSERT_EQ(adapter.sent.size(), 3u) << "unanswered: again 5 s later";
  // Only the answer to the last Refresh counts; a missing LIFETIME gives 1 s.
  Bytes stale = turnAnswer(0x0104, adapter.sent[1], {{0x000D, lifetimeValue(3601)}});
  client->receive(stale.data(), uint32_t(stale.size()), nullptr, 0, 3);
  Bytes fresh = turnAnswer(0x0104, adapter.sent[2], {});
  client->receive(fresh.data(), uint32_t(fresh.size()), nullptr, 0, 3);
  advance(999);
  EXPECT_EQ(adapter.sent.size(), 3u);
  advance(1);
  EXPECT_EQ(adapter.sent.size(), 4u);

  // Stopping an allocation deallocates it: Refresh with LIFETIME 0.
  client->close();
  ASSERT_EQ(adapter.sent.size(), 5u);
  const Bytes& deallocate = adapter.sent[4];
  EXPECT_EQ(Bytes(deallocate.begin() + 20, deallocate.end()), (Bytes{0x00, 0x0d, 0x00, 0x04, 0, 0, 0, 0}));
  EXPECT_EQ(stunU16(adapter.sent[4], 0), 0x0004u);
  EXPECT_FALSE(client->isAllocated());
}

TEST_F(SimpleTURNClientTest, AnswersThatAreDropped) {
  startIPv4();
  const Bytes request = adapter.sent.back();
  Bytes withError = turnAnswer(0x0103, request, {{0x0016, relayedValue()}, {0x0009, {0, 0, 4, 37}}});
  Bytes otherId = turnAnswer(0x0103, request, {{0x0016, relayedValue()}});
  otherId[19] ^= 1;
  Bytes truncated = turnAnswer(0x0103, request, {{0x0016, relayedValue()}});
  truncated[22 + 1] = 9;  // the attribute's value now runs past the end
  Bytes shortDatagram = turnAnswer(0x0103, request, {{0x0016, relayedValue()}});
  shortDatagram.pop_back();
  for (const Bytes* answer : {&withError, &otherId, &truncated}) {
    client->receive(answer->data(), uint32_t(answer->size()), nullptr, 0, 3);
    EXPECT_FALSE(client->isAllocated());
  }
  client->receive(shortDatagram.data(), uint32_t(shortDatagram.size()), nullptr, 0, 3);
  EXPECT_FALSE(client->isAllocated());
  EXPECT_TRUE(adapter.received.empty()) << "a STUN message is consumed, also one too short for its length";
  EXPECT_EQ(adapter.allocated, 0);
}

TEST_F(SimpleTURNClientTest, OtherDatagramsPassOnAndDataIndicationsUnwrap) {
  sockaddr_in from = turnIPv4("127.0.0.1", 3478);
  Bytes notStun(20, 0);
  notStun[4] = 0x21;  // no magic cookie
  client->receive(notStun.data(), uint32_t(notStun.size()), asSockaddr(&from), sizeof from, 3);
  ASSERT_EQ(adapter.received.size(), 1u);
  EXPECT_EQ(adapter.received[0].bytes, notStun);
  EXPECT_EQ(adapter.received[0].interfaceId, 3);
  EXPECT_EQ(reinterpret_cast<sockaddr_in&>(adapter.received[0].source).sin_port, htons(3478));

  allocate(600);
  Bytes peerValue = relayedValue();
  Bytes data = turnAnswer(0x0017, adapter.sent.back(), {{0x0012, peerValue}, {0x0013, {1, 2, 3, 4, 5}}});
  client->receive(data.data(), uint32_t(data.size()), asSockaddr(&from), sizeof from, 3);
  ASSERT_EQ(adapter.received.size(), 2u);
  EXPECT_EQ(adapter.received[1].bytes, (Bytes{1, 2, 3, 4, 5}));
  const auto& peer = reinterpret_cast<sockaddr_in&>(adapter.received[1].source);
  EXPECT_EQ(ntohs(peer.sin_port), 40000);
  Bytes noPeer = turnAnswer(0x0017, adapter.sent.back(), {{0x0013, {1}}});
  client->receive(noPeer.data(), uint32_t(noPeer.size()), asSockaddr(&from), sizeof from, 3);
  EXPECT_EQ(adapter.received.size(), 2u);
}

TEST_F(SimpleTURNClientTest, SendToPeerNeedsAnAllocationAndAFittingDatagram) {
  sockaddr_in peer = turnIPv4("127.0.0.1", 5000);
  const Bytes payload(1000, 7);
  EXPECT_FALSE(client->sendToPeer(payload.data(), 1000, asSockaddr(&peer)));
  allocate(600);
  const size_t before = adapter.sent.size();
  const Bytes huge(65533, 1);
  EXPECT_FALSE(client->sendToPeer(huge.data(), 65533, asSockaddr(&peer)));
  EXPECT_FALSE(client->sendToPeer(nullptr, 5, asSockaddr(&peer)));
  EXPECT_EQ(adapter.sent.size(), before);
  ASSERT_TRUE(client->sendToPeer(payload.data(), 999, asSockaddr(&peer)));
  const Bytes& indication = adapter.sent.back();
  EXPECT_EQ(stunU16(indication, 0), 0x0016u);
  ASSERT_EQ(indication.size(), 20u + 12u + 4u + 1000u);
  EXPECT_EQ(stunU16(indication, 20), 0x0012u);
  EXPECT_EQ(stunU16(indication, 26), 5000u ^ 0x2112u);
  EXPECT_EQ(Bytes(indication.begin() + 28, indication.begin() + 32),
            (Bytes{127 ^ 0x21, 0 ^ 0x12, 0 ^ 0xA4, 1 ^ 0x42}));
  EXPECT_EQ(stunU16(indication, 34), 999u);
  EXPECT_EQ(indication.back(), 0u) << "padding";
}

TEST_F(SimpleTURNClientTest, UnansweredAllocationFailsAfterTheDeadline) {
  startIPv4();
  for (int step = 0; step < 38; ++step) advance(1000);
  advance(999);
  EXPECT_EQ(adapter.sent.size(), 8u) << "every 5 s until the deadline";
  EXPECT_EQ(adapter.failed, 0);
  advance(1);
  EXPECT_EQ(adapter.failed, 1);
  advance(60000);
  EXPECT_EQ(adapter.sent.size(), 8u) << "idle after the failure";
  // An answer now finds no request timer and is ignored.
  Bytes late = turnAnswer(0x0103, adapter.sent.back(), {});
  client->receive(late.data(), uint32_t(late.size()), nullptr, 0, 3);
  EXPECT_FALSE(client->isAllocated());
}

// --- tshark's STUN dissector.

std::string turnShell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

TEST_F(SimpleTURNClientTest, TsharkDecodesTheMessages) {
  client->setNextTransactionNumber(uint64_t(1) << 32 | 2);
  ASSERT_TRUE(client->setSoftware("Plumo"));
  allocate(600);
  sockaddr_in peer = turnIPv4("127.0.0.1", 5000);
  const Bytes payload(7, 9);
  ASSERT_TRUE(client->sendToPeer(payload.data(), 7, asSockaddr(&peer)));
  client->close();
  ASSERT_EQ(adapter.sent.size(), 3u);
  // And an Allocate to an IPv6 server, of 36 bytes.
  auto* six = new SimpleTURNClient(instance, &adapter, this);
  six->setNextTransactionNumber(uint64_t(7) << 32 | 8);
  sockaddr_in6 server6 = turnIPv6("::1", 3478);
  ASSERT_TRUE(six->start(asSockaddr(&server6), AF_INET6));
  advance(0);
  six->close();
  six->release();
  ASSERT_EQ(adapter.sent.size(), 4u);

  const std::string base = ::testing::TempDir() + "turn_capture_" + std::to_string(getpid());
  {
    std::ofstream text(base + ".txt");
    for (const Bytes& message : adapter.sent) {
      for (size_t line = 0; line < message.size(); line += 16) {
        char offset[2 * sizeof(size_t) + 1];  // room for any size_t in hex
        std::snprintf(offset, sizeof offset, "%06zx", line);
        text << offset;
        for (size_t i = line; i < std::min(message.size(), line + 16); ++i) {
          char hex[4];
          std::snprintf(hex, sizeof hex, " %02x", message[i]);
          text << hex;
        }
        text << '\n';
      }
    }
  }
  const std::string made =
      turnShell("text2pcap -q -u 50000,3478 " + base + ".txt " + base + ".pcap 2>&1; echo rc=$?");
  ASSERT_NE(made.find("rc=0"), std::string::npos) << made;
  EXPECT_EQ(turnShell("tshark -r " + base + ".pcap -Y _ws.malformed 2>/dev/null"), "");
  const std::string fields =
      turnShell("tshark -r " + base +
                ".pcap -T fields -E 'separator=|' -e stun.type -e stun.length -e stun.id "
                "-e stun.att.type -e stun.att.length -e stun.att.software -e stun.att.padding "
                "-e stun.att.port -e stun.att.ipv4 -e stun.att.lifetime 2>/dev/null");
  const std::string expected =
      "0x0003|20|000000010000000100000002|0x0019,0x8022|4,5|Plumo|3|||\n"
      "0x0016|24|000000010000000100000003|0x0012,0x0013|8,7||1|5000|127.0.0.1|\n"
      "0x0004|8|000000010000000100000004|0x000d|4|||||0\n"
      "0x0003|16|000000070000000700000008|0x0019,0x0017|4,4|||||\n";
  EXPECT_EQ(fields, expected);
  unlink((base + ".txt").c_str());
  unlink((base + ".pcap").c_str());
}

// --- coturn on 127.0.0.1.

// Sends through its own UDP socket and records what the client hands up.
struct UdpTURNAdapter : RecordingTURNAdapter {
  UdpTURNAdapter() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = turnIPv4("127.0.0.1", 0);
    bind(fd, asSockaddr(&any), sizeof any);
  }
  ~UdpTURNAdapter() override { ::close(fd); }
  void sendToTURNServer(SimpleTURNClient* client, void* context, const uint8_t* bytes, uint32_t length,
                        const sockaddr* server, uint32_t serverLength) override {
    RecordingTURNAdapter::sendToTURNServer(client, context, bytes, length, server, serverLength);
    sendto(fd, bytes, length, 0, server, serverLength);
  }
  int fd = -1;
};

class CoturnTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    ASSERT_TRUE(server.start());
    port = server.port();
  }
  void TearDown() override {
    server.stop();
    EndpointTest::TearDown();
  }
  // Reads what comes on the adapters' sockets into their clients until
  // done() holds (true) or the time is up (false): a bound well above what
  // a loaded machine's relay takes, since the wait ends as soon as done.
  template <typename Done>
  bool pump(std::vector<std::pair<UdpTURNAdapter*, SimpleTURNClient*>> pairs, Done done,
            int milliseconds = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (auto& [udp, client] : pairs) {
        pollfd entry{udp->fd, POLLIN, 0};
        if (poll(&entry, 1, 10) <= 0) continue;
        uint8_t buffer[5000];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            recvfrom(udp->fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got >= 0)
          client->receive(buffer, uint32_t(got), reinterpret_cast<sockaddr*>(&from), fromLength, 3);
      }
    }
    return true;
  }

  CoturnServer server;
  uint16_t port = 0;
};

TEST_F(CoturnTest, AllocatesAndRelaysBetweenTwoClients) {
  UdpTURNAdapter first;
  UdpTURNAdapter second;
  auto* a = new SimpleTURNClient(instance, &first, nullptr);
  auto* b = new SimpleTURNClient(instance, &second, nullptr);
  ASSERT_TRUE(a->setSoftware("Plumo test"));
  sockaddr_in turn = turnIPv4("127.0.0.1", port);
  ASSERT_TRUE(a->start(asSockaddr(&turn), AF_INET));
  ASSERT_TRUE(b->start(asSockaddr(&turn), AF_INET));
  instance->serviceTimers();
  ASSERT_TRUE(pump({{&first, a}, {&second, b}}, [&] { return a->isAllocated() && b->isAllocated(); }));
  EXPECT_EQ(first.allocated, 1);
  sockaddr_storage relayedA{};
  sockaddr_storage relayedB{};
  uint32_t length = 0;
  ASSERT_TRUE(a->getRelayedAddress(&relayedA, &length));
  ASSERT_TRUE(b->getRelayedAddress(&relayedB, &length));
  const auto& inA = reinterpret_cast<const sockaddr_in&>(relayedA);
  const auto& inB = reinterpret_cast<const sockaddr_in&>(relayedB);
  EXPECT_EQ(inA.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_NE(inA.sin_port, inB.sin_port);

  // A datagram each way between the relayed addresses; each side hears it
  // from the other's relayed address. The relay is UDP: a datagram the
  // loaded machine drops is sent again each second, up to the pump's bound.
  const Bytes ping = {'p', 'i', 'n', 'g', 0, 1, 2};
  const Bytes pong(1200, 0x5a);
  auto relayUntilHeard = [&](SimpleTURNClient* from, const Bytes& bytes, sockaddr_storage& to,
                             UdpTURNAdapter& hearer) {
    for (int32_t attempt = 0; attempt < 30; ++attempt) {
      if (!from->sendToPeer(bytes.data(), uint32_t(bytes.size()), asSockaddr(&to))) return false;
      if (pump(
              {{&first, a}, {&second, b}}, [&] { return !hearer.received.empty(); }, 1000))
        return true;
    }
    return false;
  };
  ASSERT_TRUE(relayUntilHeard(a, ping, relayedB, second));
  EXPECT_EQ(second.received[0].bytes, ping);
  EXPECT_EQ(reinterpret_cast<sockaddr_in&>(second.received[0].source).sin_port, inA.sin_port);
  ASSERT_TRUE(relayUntilHeard(b, pong, relayedA, first));
  EXPECT_EQ(first.received[0].bytes, pong);

  // The Refresh is answered: the next one waits for the lifetime again
  // instead of the 5 s repetition.
  platform.clock += SimpleTURNClient::refreshDelay(600);
  instance->serviceTimers();
  ASSERT_EQ(stunU16(first.sent.back(), 0), 0x0004u);
  const size_t sent = first.sent.size();
  pump(
      {{&first, a}, {&second, b}}, [] { return false; }, 300);
  platform.clock += 5000;
  instance->serviceTimers();
  EXPECT_TRUE(a->isAllocated());
  EXPECT_EQ(first.sent.size(), sent);
  a->close();
  b->close();
  a->release();
  b->release();
}

}  // namespace
}  // namespace RTMFP::test
