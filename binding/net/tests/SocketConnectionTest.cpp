// A script socket's connection object against python3 loopback servers
// (platform/sockets/tests/loopback_servers.py) on its own message queue:
// writes made before the connect started reach the echo server after it,
// typed values come back in both byte orders, writes after release are
// lost; the security verdicts (denied, the address just tried, no address),
// a refused connect (the retry of a domain address), a connection that
// completes after the script abandoned it, and the peer's close.
#include "binding/net/SocketConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "gc/heap/GCHeap.h"
#include "platform/sockets/tests/LoopbackServer.h"
#include "player/runtime/tests/QuietASyncHost.h"

namespace velmora::test {
namespace {

// The clock stands still at one fixed value, so nothing timed by it can elapse during a test, and
// what happens to a connection follows from the verdict and the loopback server.
class FixedSocketHost : public net::SocketHost {
 public:
  int32_t timerMilliseconds() override { return 1000; }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }
};

// The script object's side: what it heard, and its one connection.
class RecordingOwner final : public SocketOwner {
 public:
  Toplevel* socketToplevel() const override { return nullptr; }
  void onConnectEvent() override { events.push_back("connect"); }
  // TCP may hand over the same bytes in any number of pieces, so consecutive notices fold into one
  // "data" entry and only the running total tells how much came. 3000 bytes in two pieces give one
  // entry and received == 3000.
  void onSocketData(uint32_t count) override {
    if (events.empty() || events.back() != "data") events.push_back("data");
    received += count;
  }
  // Releasing inside the callback leads to forgetConnection, which clears the pointer, so a second
  // release through this owner is skipped.
  void onCloseEvent() override {
    events.push_back("close");
    if (connection) connection->release();
  }
  void onError() override {
    events.push_back("error");
    if (connection) connection->release();
  }
  void retryConnect(const std::string& hostText, int port) override {
    events.push_back("retry " + hostText + ":" + std::to_string(port));
    if (connection) connection->release();
  }
  // The connection's last word to its owner. The flag is copied here because the connection can no
  // longer be asked once the pointer is gone.
  void forgetConnection(bool failure) override {
    failureKept = failure;
    connection = nullptr;
  }

  // Not owned: connect() sets it and forgetConnection clears it, so null means that the connection
  // has let go of this owner.
  Socket* connection = nullptr;
  std::vector<std::string> events;
  uint32_t received = 0;
  bool failureKept = false;
};

// Port and address go in network byte order, as sockaddr_in requires. The port has to fit in 16
// bits, since the cast drops anything above.
net::PlatformSocketAddress loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  net::PlatformSocketAddress result;
  result.setFromSockaddr(&address, sizeof address);
  return result;
}

// A port nothing listens on: bound, then let go.
int closedPort() {
  net::test::LoopbackServer server("silent");
  return server.port();
}

class SocketConnectionTest : public ::testing::Test {
 protected:
  // The connect workers are threads of the heap.
  void SetUp() override {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    ASSERT_NE(gc::heapCreate(config), nullptr);
  }
  // The queue is a member and so outlives this function, while the connect workers are threads of
  // the heap. Every target therefore has to leave the queue before the heap is destroyed.
  void TearDown() override {
    // A failed ASSERT leaves a test early with its connection still held, so it is released here
    // before the drain.
    if (owner.connection) owner.connection->release();
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          // The state is set again on each turn, until the list is empty or the wait gives up.
          // Reaping comes after the walk because it takes targets out of the list being walked.
          for (auto* target = queue.firstTarget(); target; target = target->nextTarget()) {
            if (auto* socket = target->asNetSocket()) socket->setConnectionState(0, 1);
          }
          queue.reapClosedTargets(nullptr);
          return queue.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
    gc::heapDestroy();
  }
  // Only makes the object; the connect itself starts with onSecurityDecision. The old pointer is
  // overwritten without a release, so a caller that loops must have ended the previous connection
  // first.
  Socket* connect(int port) {
    owner.connection = makeSocketConnection(&owner, queue, nullptr, socketHost, "127.0.0.1", port);
    return owner.connection;
  }
  // Events are delivered by pollSockets on this thread, so a test that merely slept would hear
  // nothing. Returns false if the condition still fails after ten seconds.
  template <class Done>
  bool pollUntil(Done done) {
    return base::test::turnUntil(
        done,
        [&] {
          net::pollSockets(queue);
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        std::chrono::seconds(10));
  }

  // Declared before the queue, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  QuietHost queueHost;
  player::ASyncManager queue{queueHost};
  FixedSocketHost socketHost;
  RecordingOwner owner;
};

TEST_F(SocketConnectionTest, WritesBeforeTheConnectReachThePeerAndTypedValuesComeBackInBothOrders) {
  net::test::LoopbackServer server("echo");
  ASSERT_GT(server.port(), 0);
  Socket* socket = connect(server.port());
  socket->writeU32(0x01020304);
  socket->endian = 1;
  socket->writeU16(0x0506);
  socket->writeDouble(2.5);
  EXPECT_EQ(socket->impl()->bytesQueued(), 0u) << "held until the decision starts the connect";
  const net::PlatformSocketAddress address = loopback(server.port());
  socket->onSecurityDecision(true, &address, Socket::kFirstAttempt);
  // 14 bytes are the three values written above: 4 for the U32, 2 for the U16 and 8 for the
  // double.
  ASSERT_TRUE(pollUntil([&] { return owner.received >= 14; }));
  EXPECT_EQ(owner.events, (std::vector<std::string>{"connect", "data"}));
  EXPECT_TRUE(socket->connected());
  // Each value must be read in the order it was written with. The first went out before endian was
  // changed, and the bytes of 0x01020304 read the other way round would give 0x04030201.
  socket->endian = 0;
  EXPECT_EQ(socket->readU32(), 0x01020304u);
  socket->endian = 1;
  EXPECT_EQ(socket->readU16(), 0x0506u);
  EXPECT_EQ(socket->readDouble(), 2.5);
  EXPECT_EQ(socket->available(), 0u);
  // After release the impl is closed: writes are lost, nothing is heard.
  PlatformSocketImpl* impl = socket->impl();
  // The impl was fetched before this call so that its closed state and its queue can still be
  // examined afterwards.
  socket->release();
  EXPECT_EQ(owner.connection, nullptr);
  EXPECT_TRUE(impl->closed());
  socket->writeU32(7);
  EXPECT_EQ(impl->bytesQueued(), 0u);
  EXPECT_FALSE(owner.failureKept);
  EXPECT_EQ(owner.events.size(), 2u);
}

TEST_F(SocketConnectionTest, VerdictsAndRefusedConnects) {
  const int port = closedPort();
  ASSERT_GT(port, 0);
  const net::PlatformSocketAddress address = loopback(port);
  // `events` is the complete list expected, and an empty one means there is nothing to wait for.
  // `failure` is the flag that forgetConnection must have passed by the end of the case.
  struct Case {
    const char* name;
    bool allowed;
    bool withAddress;
    int32_t addressState;
    bool sameAddressAgain;
    std::vector<std::string> events;
    bool failure;
  };
  const Case cases[] = {
      {"denied: no event, the failure kept for the time-out",
       false,
       true,
       Socket::kFirstAttempt,
       false,
       {},
       true},
      {"refused, first attempt", true, true, Socket::kFirstAttempt, false, {"error"}, false},
      {"refused, the domain's address: one retry",
       true,
       true,
       Socket::kDomainAddress,
       false,
       {"retry 127.0.0.1:" + std::to_string(port)},
       false},
      {"refused by name", true, false, Socket::kFirstAttempt, false, {"error"}, false},
      {"the address just tried", true, true, Socket::kRetry, true, {"error"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner.events.clear();
    owner.failureKept = false;
    Socket* socket = connect(port);
    if (c.sameAddressAgain) {
      // The first verdict starts a connect to the address; a second one
      // naming it again fails at once.
      socket->onSecurityDecision(true, &address, Socket::kFirstAttempt);
      socket->onSecurityDecision(true, &address, c.addressState);
    } else {
      // Without an address the connection falls back on the host text it was made with, here
      // 127.0.0.1.
      socket->onSecurityDecision(c.allowed, c.withAddress ? &address : nullptr, c.addressState);
    }
    if (!c.events.empty()) {
      ASSERT_TRUE(pollUntil([&] { return !owner.events.empty(); }));
    }
    EXPECT_EQ(owner.events, c.events);
    // In the allowed cases the owner has already released the connection from its callback, so the
    // socket is not touched again. A denied one stays attached until the test releases it, and
    // that release hands over the failure.
    if (c.allowed) {
      EXPECT_EQ(owner.connection, nullptr) << "an error releases the connection";
    } else {
      EXPECT_TRUE(socket->failureOccurred());
      EXPECT_TRUE(socket->didFailureOccur());
      socket->release();
    }
    EXPECT_EQ(owner.failureKept, c.failure);
  }
}

TEST_F(SocketConnectionTest, AConnectionAfterTheScriptAbandonedItIsDiscarded) {
  net::test::LoopbackServer server("silent");
  ASSERT_GT(server.port(), 0);
  Socket* socket = connect(server.port());
  const net::PlatformSocketAddress address = loopback(server.port());
  socket->onSecurityDecision(true, &address, Socket::kFirstAttempt);
  // This question is itself the abandoning step: it answers false because the connect is still
  // under way, and the connection that completes afterwards is dropped.
  EXPECT_FALSE(socket->didFailureOccur()) << "nothing failed yet";
  // No event will announce the end, so the cleared pointer is the one thing to wait for.
  ASSERT_TRUE(pollUntil([&] { return owner.connection == nullptr; }));
  EXPECT_TRUE(owner.failureKept) << "a later didFailureOccur answers true";
  EXPECT_TRUE(owner.events.empty()) << "no connect event";
}

TEST_F(SocketConnectionTest, ThePeersCloseFollowsItsData) {
  constexpr int kBytes = 3000;
  net::test::LoopbackServer server("send-close", kBytes);
  ASSERT_GT(server.port(), 0);
  Socket* socket = connect(server.port());
  socket->onSecurityDecision(true, nullptr, Socket::kFirstAttempt);
  // Waiting for "close" as the last entry, not for a byte count, lets the checks below see the
  // whole sequence, including data that would wrongly arrive after the close was expected.
  ASSERT_TRUE(pollUntil([&] { return !owner.events.empty() && owner.events.back() == "close"; }));
  EXPECT_EQ(owner.events, (std::vector<std::string>{"connect", "data", "close"}));
  EXPECT_EQ(owner.received, uint32_t(kBytes));
  EXPECT_EQ(owner.connection, nullptr);
}

}  // namespace
}  // namespace velmora::test
