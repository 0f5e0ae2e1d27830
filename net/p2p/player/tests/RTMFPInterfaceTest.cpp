// The RTMFP interface's network loop on real sockets of 127.0.0.1: the
// serverless connect, the order in which ready entries are served, posted
// records in order, the synchronous call, the datagram rules, closing; the
// relay's address timer on a test clock, with the test as the relay server;
// and the relay adapter's round-robin failover over silent loopback servers.
#include "net/p2p/player/RTMFPInterface.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/p2p/transport/testsupport/PlainCryptoAdapter.h"
#include "net/p2p/transport/tests/TurnAnswers.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"
#include "player/testsupport/FakeClock.h"

namespace net {
namespace {

class RecordingHost : public RTMFPConnectionHost {
 public:
  void queueStatusEvent(const char* code, const char* level) override {
    std::lock_guard<std::mutex> hold(lock);
    log += std::string("status ") + code + " " + level + ";";
  }
  void queueSendPeerInfo() override { append("peerinfo;"); }
  bool sendQueuedMessage() override {
    append("flows;");
    return false;
  }
  void releaseStreamFlows() override { append("close;"); }
  void setAddressChanged() override { append("address;"); }
  void append(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock);
    log += text;
  }
  std::string text() {
    std::lock_guard<std::mutex> hold(lock);
    return log;
  }
  std::mutex lock;
  std::string log;
};

// A plain UDP socket of the test on 127.0.0.1 or ::1.
struct TestSocket {
  explicit TestSocket(int family = AF_INET) {
    fd = socket(family, SOCK_DGRAM, 0);
    sockaddr_storage any{};
    socklen_t length = 0;
    if (family == AF_INET) {
      auto& in4 = reinterpret_cast<sockaddr_in&>(any);
      in4.sin_family = AF_INET;
      in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof in4;
    } else {
      auto& in6 = reinterpret_cast<sockaddr_in6&>(any);
      in6.sin6_family = AF_INET6;
      in6.sin6_addr = in6addr_loopback;
      length = sizeof in6;
    }
    bound = bind(fd, reinterpret_cast<sockaddr*>(&any), length) == 0;
    addressLength = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength);
  }
  ~TestSocket() { close(fd); }
  // The datagrams waiting, each read whole.
  std::vector<std::vector<uint8_t>> drain(int waitMilliseconds = 0) {
    std::vector<std::vector<uint8_t>> got;
    pollfd entry{fd, POLLIN, 0};
    while (poll(&entry, 1, got.empty() ? waitMilliseconds : 0) > 0) {
      std::vector<uint8_t> buffer(70000);
      const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n < 0) break;
      buffer.resize(size_t(n));
      got.push_back(buffer);
    }
    return got;
  }
  void sendTo(uint16_t port, size_t size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> bytes(size, 0x42);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  uint16_t port() const { return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port); }
  int fd;
  bool bound = false;
  sockaddr_storage address{};
  socklen_t addressLength;
};

RTMFPInterface::Settings loopSettings() {
  RTMFPInterface::Settings settings;
  const char key[] = "loop handshake k";
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

// A player function that appends its number and what the loop had read.
struct LogRecord : RTMFPInterface::WorkRecord {
  RTMFPInterface* owner = nullptr;
  RecordingHost* host = nullptr;
  int number = 0;
  static void run(RTMFPInterface::WorkRecord* record) {
    auto* self = static_cast<LogRecord*>(record);
    self->host->append("w" + std::to_string(self->number) + "/" +
                       std::to_string(self->owner->datagramsReceived()) + ";");
  }
};

// Waits until the loop stopped (a few seconds at most).
bool waitForState(const RTMFPInterface& rtmfp, uint32_t state) {
  for (int i = 0; i < 500; ++i) {
    if (rtmfp.status().state() == state) return true;
    usleep(10000);
  }
  return false;
}

// The library's buffers come from the collector's heap, so each test has one.
class RTMFPInterfaceTest : public RTMFPUtil::test::UtilTest {};

TEST_F(RTMFPInterfaceTest, ServerlessConnectSucceedsAtOnceAndClosesOnRequest) {
  RecordingHost host;
  RTMFPInterface rtmfp(&host, loopSettings());
  EXPECT_EQ(rtmfp.nearIdText().size(), 64u);
  int32_t result = 99;
  bool connected = false;
  std::thread network([&] {
    connected = rtmfp.connect(nullptr, 0, "RTMFP:");
    if (connected) result = rtmfp.run();
  });
  ASSERT_TRUE(waitForState(rtmfp, RtmfpInterfaceStatus::kRunning));
  EXPECT_TRUE(rtmfp.status().connected());
  EXPECT_TRUE(rtmfp.serverless());
  // A synchronous call runs on the network thread while open.
  rtmfp.callBlock().integer = 1;
  rtmfp.synchronousCall([](RTMFPInterface* self) { self->callBlock().integer *= 7; });
  EXPECT_EQ(rtmfp.callBlock().integer, 7);
  rtmfp.closeAndWait();
  network.join();
  EXPECT_TRUE(connected);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rtmfp.status().state(), RtmfpInterfaceStatus::kClosed);
  EXPECT_FALSE(rtmfp.directSocket().isOpen()) << "the loop closes its sockets";
  EXPECT_EQ(host.text(), "peerinfo;status NetConnection.Connect.Success status;close;");
  // Closed: neither the call nor the close waits.
  rtmfp.synchronousCall([](RTMFPInterface* self) { self->callBlock().integer = 0; });
  rtmfp.closeAndWait();
  EXPECT_EQ(rtmfp.callBlock().integer, 7);
}

// The direct socket's descriptor is closed behind the loop's back, so the
// wait cannot watch it and fails: the loop closes and reports the failure.
TEST_F(RTMFPInterfaceTest, AFailedWaitClosesTheConnectionAndRunAnswersMinusOne) {
  RecordingHost host;
  RTMFPInterface rtmfp(&host, loopSettings());
  ASSERT_TRUE(rtmfp.connect(nullptr, 0, "rtmfp:"));
  ASSERT_GE(rtmfp.directSocket().fd(), 0);
  ::close(rtmfp.directSocket().fd());
  EXPECT_EQ(rtmfp.run(), -1);
  EXPECT_NE(rtmfp.status().state(), RtmfpInterfaceStatus::kRunning);
  EXPECT_FALSE(rtmfp.directSocket().isOpen());
}

TEST_F(RTMFPInterfaceTest, ServerUrlsOpenTheControlChannel) {
  RecordingHost host;
  {
    RTMFPInterface unresolved(&host, loopSettings());
    EXPECT_FALSE(unresolved.connect("host.invalid", 1935, "rtmfp://host.invalid/app"));
    EXPECT_EQ(unresolved.status().state(), RtmfpInterfaceStatus::kMade);
  }
  // A silent server: the control flow waits while its session opens; the
  // connection is open but not up until the server answers.
  TestSocket server;
  RTMFPInterface rtmfp(&host, loopSettings());
  std::thread network([&] {
    if (rtmfp.connect("127.0.0.1", server.port(), "rtmfp://127.0.0.1/app")) rtmfp.run();
  });
  ASSERT_TRUE(waitForState(rtmfp, RtmfpInterfaceStatus::kRunning));
  EXPECT_FALSE(rtmfp.status().connected());
  EXPECT_FALSE(server.drain(2000).empty()) << "the handshake goes to the server's address";
  rtmfp.closeAndWait();
  network.join();
  EXPECT_EQ(host.text(), "close;");
}

TEST_F(RTMFPInterfaceTest, ReadyEntriesAreServedInPriorityOrderAndRecordsInPostingOrder) {
  RecordingHost host;
  RTMFPInterface rtmfp(&host, loopSettings());
  ASSERT_TRUE(rtmfp.connect(nullptr, 0, "rtmfp:"));
  host.log.clear();
  TestSocket peer;
  // Everything is ready before the loop's first wait: a datagram, ten
  // records, the flows event and the close event.
  peer.sendTo(uint16_t(rtmfp.directSocket().localPort()), 40);
  for (int i = 0; i < 10; ++i) {
    auto* record = new LogRecord;
    record->owner = &rtmfp;
    record->host = &host;
    record->number = i;
    rtmfp.postPlayerFunction(&LogRecord::run, record);
  }
  rtmfp.kickFlows();
  rtmfp.requestClose();
  EXPECT_EQ(rtmfp.run(), 0);
  // Close first, then the socket, then one record a pass in order; the
  // endpoint's shutdown report comes behind them and ends the loop before
  // the flows event, which ranks below the work.
  EXPECT_EQ(host.text(), "close;w0/1;w1/1;w2/1;w3/1;w4/1;w5/1;w6/1;w7/1;w8/1;w9/1;");
  EXPECT_EQ(rtmfp.status().state(), RtmfpInterfaceStatus::kClosed);
}

// What a call on the network thread sends: the bytes to the peer socket's
// address on the given platform interface kind.
struct SendCase {
  const TestSocket* to;
  int32_t kind;
};

TEST_F(RTMFPInterfaceTest, DatagramRules) {
  RecordingHost host;
  RTMFPInterface rtmfp(&host, loopSettings());
  TestSocket peer;
  TestSocket peer6(AF_INET6);
  static const uint8_t bytes[12] = {1, 2, 3};
  // Before connect (state 0) nothing is sent.
  rtmfp.sendDatagram(bytes, 12, reinterpret_cast<const sockaddr*>(&peer.address), peer.addressLength, 1);
  EXPECT_TRUE(peer.drain(50).empty());
  std::thread network([&] {
    if (rtmfp.connect(nullptr, 0, "rtmfp:")) rtmfp.run();
  });
  ASSERT_TRUE(waitForState(rtmfp, RtmfpInterfaceStatus::kRunning));
  auto sendOnNetworkThread = [&rtmfp](const TestSocket& to, int32_t kind) {
    SendCase c{&to, kind};
    rtmfp.callBlock().object = &c;
    rtmfp.synchronousCall([](RTMFPInterface* self) {
      const auto* send = static_cast<const SendCase*>(self->callBlock().object);
      self->sendDatagram(bytes, 12, reinterpret_cast<const sockaddr*>(&send->to->address),
                         send->to->addressLength, send->kind);
    });
  };
  sendOnNetworkThread(peer, 1);
  EXPECT_EQ(peer.drain(1000).size(), 1u);
  // Another family on the direct interface, and kinds with no interface.
  if (peer6.bound) {
    sendOnNetworkThread(peer6, 1);
    EXPECT_TRUE(peer6.drain(100).empty()) << "an IPv6 address on the direct interface is dropped";
  }
  sendOnNetworkThread(peer, 2);
  sendOnNetworkThread(peer, 3);
  EXPECT_TRUE(peer.drain(100).empty());
  // Shutdown complete in state 1 changes nothing.
  rtmfp.onShutdownComplete(0, nullptr);
  EXPECT_EQ(rtmfp.status().state(), RtmfpInterfaceStatus::kRunning);

  // A datagram over the 5000-byte buffer is dropped and counted; one of
  // 5000 bytes is read.
  peer.sendTo(uint16_t(rtmfp.directSocket().localPort()), 5001);
  peer.sendTo(uint16_t(rtmfp.directSocket().localPort()), 5000);
  for (int i = 0; i < 300 && rtmfp.datagramsReceived() + rtmfp.datagramsOversized() < 2; ++i) usleep(10000);
  EXPECT_EQ(rtmfp.datagramsOversized(), 1u);
  EXPECT_EQ(rtmfp.datagramsReceived(), 1u);
  rtmfp.closeAndWait();
  network.join();
}

TEST_F(RTMFPInterfaceTest, SynchronousCallOutsideTheOpenStateReturnsAtOnce) {
  RecordingHost host;
  RTMFPInterface rtmfp(&host, loopSettings());
  rtmfp.callBlock().integer = 3;
  rtmfp.synchronousCall([](RTMFPInterface* self) { self->callBlock().integer = 4; });
  EXPECT_EQ(rtmfp.callBlock().integer, 3);
  EXPECT_EQ(rtmfp.status().state(), RtmfpInterfaceStatus::kMade);
}

// A call made while the connection is open returns even when the loop
// ends before serving it (the close comes first): run or taken back, it
// never waits for a loop that is gone.
TEST_F(RTMFPInterfaceTest, ASynchronousCallReturnsWhenTheLoopEndsBeforeServingIt) {
  RecordingHost host;
  RTMFPInterface rtmfp(&host, loopSettings());
  ASSERT_TRUE(rtmfp.connect(nullptr, 0, "rtmfp:"));
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    rtmfp.synchronousCall([](RTMFPInterface* self) { self->callBlock().integer = 5; });
    returned = true;
  });
  usleep(50000);  // the call is signalled; the loop has not started
  rtmfp.requestClose();
  EXPECT_EQ(rtmfp.run(), 0);
  for (int i = 0; i < 300 && !returned; ++i) usleep(10000);
  EXPECT_TRUE(returned) << "the caller still waits";
  if (!returned) caller.detach();
  else caller.join();
}

// --- The relay's address timer.

// Plays the relay server on its socket: answers the last Allocate waiting
// with a success (a lifetime of 600 s); the number of Allocates that were
// waiting.
int answerAllocates(const TestSocket& server) {
  RTMFP::test::Bytes last;
  sockaddr_storage from{};
  socklen_t fromLength = 0;
  int count = 0;
  pollfd entry{server.fd, POLLIN, 0};
  while (poll(&entry, 1, 0) > 0) {
    RTMFP::test::Bytes buffer(2000);
    sockaddr_storage source{};
    socklen_t length = sizeof source;
    const ssize_t n =
        recvfrom(server.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (n < 0) break;
    buffer.resize(size_t(n));
    if (buffer.size() < 20 || buffer[0] != 0 || buffer[1] != RTMFP::SimpleTURNClient::kAllocateRequest)
      continue;
    ++count;
    last = buffer;
    from = source;
    fromLength = length;
  }
  if (count == 0) return 0;
  const RTMFP::test::Bytes success =
      RTMFP::test::turnAnswer(RTMFP::SimpleTURNClient::kAllocateSuccess, last,
                              {{RTMFP::SimpleTURNClient::kAttrXorRelayedAddress, RTMFP::test::relayedValue()},
                               {RTMFP::SimpleTURNClient::kAttrLifetime, RTMFP::test::lifetimeValue(600)}});
  sendto(server.fd, success.data(), success.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
  return count;
}

// Two calls on the network thread: the loop serves what is ready ahead of
// the first (datagrams, posted records) at the clock's time, and the second
// returns once that pass has also run the endpoint's timers.
void settle(RTMFPInterface& rtmfp) {
  for (int i = 0; i < 2; ++i) rtmfp.synchronousCall([](RTMFPInterface*) {});
}

// One step of the relay side's test clock: what happens at that time, and
// what follows: the Allocates the server gets, the datagrams the peer gets
// (the probes of its open session) and the address changes so far.
struct TimerStep {
  int32_t at;
  bool networkChange;
  int allocates;
  uint64_t probes;
  int addressChanges;
};

// The relay side connects serverless with the test as its relay server and
// a peer connects to it, so it has one open session; the peer's loop reads
// only what the relay side sends it.
TEST_F(RTMFPInterfaceTest, NetworkChangeUnderArmedTimerOnlyAllocates) {
  static const TimerStep steps[] = {
      {1000, false, 1, 1, 0},   // the first allocation arms the timer and probes
      {3000, true, 1, 0, 0},    // armed: a new allocation, no probe, no new deadline
      {5999, false, 0, 0, 0},   //
      {6000, false, 0, 0, 1},   // the first deadline
      {7000, true, 1, 1, 1},    // the timer is gone: armed again, with a probe
      {11999, false, 0, 0, 1},  //
      {12000, false, 0, 0, 2},
  };
  player::test::FakeClock clock(steps[0].at);
  TestSocket server;
  RTMFPInterface::Settings settings = loopSettings();
  settings.turnServer = "127.0.0.1";
  settings.turnPort = server.port();
  RecordingHost host;
  RTMFPInterface relay(&host, settings, &clock);
  std::thread relayThread([&] {
    if (relay.connect(nullptr, 0, "rtmfp:")) relay.run();
  });
  ASSERT_TRUE(waitForState(relay, RtmfpInterfaceStatus::kRunning));
  RecordingHost peerHost;
  RTMFPInterface peer(&peerHost, loopSettings());
  const uint16_t relayPort = uint16_t(relay.directSocket().localPort());
  const std::string url = "rtmfp://127.0.0.1:" + std::to_string(relayPort) + "/app";
  std::thread peerThread([&] {
    if (peer.connect("127.0.0.1", relayPort, url.c_str())) peer.run();
  });
  for (int i = 0; i < 500 && !peer.flowsReady(); ++i) usleep(10000);
  ASSERT_TRUE(peer.flowsReady()) << "the peer's session did not open";

  for (const TimerStep& step : steps) {
    SCOPED_TRACE(step.at);
    clock.now = step.at;
    const uint64_t before = peer.datagramsReceived();
    if (step.networkChange) relay.relayNetworkChange();
    settle(relay);
    EXPECT_EQ(answerAllocates(server), step.allocates);
    settle(relay);
    // What the relay side sent is waiting on the peer's socket, which its
    // loop serves ahead of the call.
    peer.synchronousCall([](RTMFPInterface*) {});
    EXPECT_EQ(peer.datagramsReceived() - before, step.probes);
    const std::string log = host.text();
    int changes = 0;
    for (size_t at = log.find("address;"); at != std::string::npos; at = log.find("address;", at + 1))
      ++changes;
    EXPECT_EQ(changes, step.addressChanges) << log;
  }
  sockaddr_in relayed{};
  EXPECT_TRUE(relay.relayedAddress(&relayed));
  peer.closeAndWait();
  relay.closeAndWait();
  peerThread.join();
  relayThread.join();
}

// --- The relay adapter's failover.

class RelayOwner : public RTMFPRelayOwner {
 public:
  void setRelayUp() override { up = true; }
  bool relayUp() const override { return up; }
  bool eventsOn() const override { return events; }
  void armAddressTimer() override { ++arms; }
  bool up = false;
  bool events = false;
  int arms = 0;
};

class ClockPlatform : public RTMFP::IPlatformAdapter {
 public:
  uint32_t getCurrentTime() override { return clock; }
  void postWork(int32_t, RTMFPUtil::Object*, void*) override {}
  void notifyWhenWritable(int32_t) override {}
  bool sendDatagram(const uint8_t*, uint32_t, const struct sockaddr*, uint32_t, int32_t) override {
    return true;
  }
  uint32_t clock = 1000;
};

struct FailoverCase {
  const char* name;
  bool eventsOn;
  bool relayUpBefore;
  const char* order;  // the servers that get Allocates, in order
};

class RelayFailoverTest : public RTMFPUtil::test::UtilTest,
                          public ::testing::WithParamInterface<FailoverCase> {};

TEST_P(RelayFailoverTest, TriesTheServersRoundRobin) {
  const FailoverCase& c = GetParam();
  ClockPlatform platform;
  RTMFP::IAPIAdapter api;
  RTMFP::test::PlainCryptoAdapter crypto;
  RTMFP::RTMPMetadataAdapter metadata(true);
  auto* endpoint = new RTMFP::Instance(&platform, &api, &crypto, &metadata);
  RelayOwner owner;
  owner.events = c.eventsOn;
  owner.up = c.relayUpBefore;
  TestSocket servers[3];
  std::vector<PlatformSocketAddress> addresses(3);
  for (int i = 0; i < 3; ++i) addresses[i].setFromSockaddr(&servers[i].address, servers[i].addressLength);
  RTMFPTURNClientAdapter adapter(&owner);
  adapter.setServerAddresses(addresses);
  ASSERT_TRUE(adapter.openRelaySocket());
  auto* client = new RTMFP::SimpleTURNClient(endpoint, &adapter, nullptr);
  ASSERT_TRUE(adapter.startAllocation(client));
  std::string order;
  for (int second = 0; second < 5 * 39; ++second) {
    endpoint->serviceTimers();
    for (int i = 0; i < 3; ++i) {
      if (servers[i].drain(second % 5 == 0 ? 2 : 0).empty()) continue;
      const char name = char('1' + i);
      if (order.empty() || order.back() != name) order += name;
    }
    platform.clock += 1000;
  }
  EXPECT_EQ(order, c.order);
  client->close();
  client->release();
  endpoint->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayFailoverTest,
                         ::testing::Values(FailoverCase{"BeforeCompletion", false, false, "12312"},
                                           FailoverCase{"AfterTheRelayWasUp", true, true, "12312"},
                                           FailoverCase{"CompletedAndNeverUp", true, false, "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace net
