// The TCP socket base against python3 socketserver servers on 127.0.0.1:
// notification order, the per-poll receive sizes, output queued before the
// connect, the give-up on an injected clock, a full send buffer, and
// sockets closed and reaped while a stalled resolver holds their workers.
#include "net/sockets/PlatformSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "gc/heap/GCHeap.h"
#include "platform/sockets/tests/LoopbackServer.h"

static_assert(sizeof(NET_SOCKETS_TEST_DIR) > 1);

namespace net::test {
namespace {

// Serves as an identity only: there is no object at this address, so the pointer must not be
// dereferenced.
player::ListedPlayer* const kPlayer = reinterpret_cast<player::ListedPlayer*>(0x1000);

class QuietHost : public player::ASyncHost {
 public:
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

// The clock is atomic because the connect worker reads it on its own thread; the other fields are
// read on the main thread. It starts above 0 because poll takes a connect start of 0 for a worker
// that has not begun.
class FakeSocketHost : public SocketHost {
 public:
  int32_t timerMilliseconds() override { return now.load(); }
  int32_t effectiveMovieVersion() override { return version; }
  bool isPlayerBusy() override { return busy; }

  std::atomic<int32_t> now{1000};
  int32_t version = 10;
  bool busy = false;
};

// Holds every lookup until released (or 10 s pass), then fails it.
class StallingResolver : public HostResolver {
 public:
  // The wait gives up the mutex, so several lookups can stall together and release can get in.
  // m_released stays set, so lookups after a release fail at once.
  bool lookUpIPv4(const char*, in_addr&) override {
    std::unique_lock<std::mutex> hold(m_mutex);
    ++waiting;
    m_changed.notify_all();
    m_changed.wait_for(hold, std::chrono::seconds(10), [this] { return m_released; });
    --waiting;
    return false;
  }
  void release() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  // The count covers the lookups held at this moment and falls after release, so call this first.
  bool waitForLookups(int count) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::seconds(10), [&] { return waiting >= count; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_released = false;
  int waiting = 0;
};

class RecordingSocket : public PlatformSocket {
 public:
  using PlatformSocket::PlatformSocket;
  void onConnect(bool failed) override { events.push_back(failed ? "connect-failed" : "connect"); }
  void onClose() override { events.push_back("close"); }
  void onData(bool error, const uint8_t* bytes, int length) override {
    if (error) {
      events.push_back("data-error");
      return;
    }
    // A run of receives counts as one event, so the expected lists do not depend on how TCP splits
    // the stream.
    if (events.empty() || events.back() != "data") events.push_back("data");
    largestReceive = std::max(largestReceive, length);
    received.insert(received.end(), bytes, bytes + length);
  }

  std::vector<std::string> events;
  std::vector<uint8_t> received;
  int largestReceive = 0;
};

class PlatformSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    ASSERT_NE(gc::heapCreate(config), nullptr);
  }
  // The reap leaves a socket whose worker still runs, so closing and reaping repeat until the list
  // is empty. The closes are silent, and the heap goes only after this.
  void TearDown() override {
    // Bounded: workers end once their connects or lookups return.
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          for (auto* target = manager.firstTarget(); target; target = target->nextTarget()) {
            if (auto* socket = target->asNetSocket()) socket->setConnectionState(0, 1);
          }
          manager.reapClosedTargets(nullptr);
          return manager.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }));
    gc::heapDestroy();
  }

  // The manager owns the socket. Polling does not reap, so a test may still inspect a closed
  // socket until the test itself or TearDown reaps it.
  RecordingSocket* makeSocket(HostResolver* resolver = nullptr) {
    return new RecordingSocket(manager, kPlayer, host, resolver);
  }
  // Polls every 2 ms until done says so.
  template <class Done>
  bool pollUntil(Done done) {
    return base::test::turnUntil(done, [&] {
      pollSockets(manager);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }

  QuietHost queueHost;
  player::ASyncManager manager{queueHost};
  FakeSocketHost host;
};

// At most 65536 bytes come per poll, so 300000 bytes need at least five receives, and the close
// may be reported only after the last of them.
TEST_F(PlatformSocketTest, PeerCloseComesOnceAfterAllData) {
  constexpr int kBytes = 300000;
  LoopbackServer server("send-close", kBytes);
  RecordingSocket* socket = makeSocket();
  ASSERT_TRUE(socket->connect("localhost", server.port()));
  EXPECT_EQ(socket->state(), kSocketConnectingByName);
  EXPECT_FALSE(socket->connect("localhost", server.port()));
  ASSERT_TRUE(pollUntil([&] { return socket->state() == kSocketClosed; }));
  for (int i = 0; i < 5; ++i) pollSockets(manager);
  EXPECT_EQ(socket->events, (std::vector<std::string>{"connect", "data", "close"}));
  ASSERT_EQ(socket->received.size(), size_t(kBytes));
  for (size_t i = 0; i < socket->received.size(); i += 997)
    ASSERT_EQ(socket->received[i], patternByte(i)) << i;
  EXPECT_LE(socket->largestReceive, int(PlatformSocket::kReceiveBytes));
  EXPECT_TRUE(socket->closed());
  // The connect was by name, so this address is the one the worker resolved and poll copied over.
  EXPECT_EQ(socket->targetAddress().port(), server.port());
  EXPECT_EQ(socket->port(), server.port());
  EXPECT_EQ(socket->hostText(), "localhost");
  // A closed socket is the queue's to delete: it does not connect again.
  EXPECT_FALSE(socket->connect("localhost", server.port()));
}

// Version 8 is the last with the small receive, so 8 and 9 test both sides of the limit. At 1024
// bytes a poll, 150000 bytes take at least 147 receives.
TEST_F(PlatformSocketTest, OldMoviesReceiveAtMostOneKibibytePerPoll) {
  for (int32_t version : {8, 9}) {
    host.version = version;
    LoopbackServer server("send-close", 150000);
    RecordingSocket* socket = makeSocket();
    ASSERT_TRUE(socket->connect("127.0.0.1", server.port()));
    ASSERT_TRUE(pollUntil([&] { return socket->state() == kSocketClosed; }));
    EXPECT_EQ(socket->received.size(), 150000u);
    const int limit = version <= 8 ? 1024 : 65536;
    EXPECT_LE(socket->largestReceive, limit);
    if (version <= 8) {
      EXPECT_EQ(socket->largestReceive, 1024);
    } else {
      EXPECT_GT(socket->largestReceive, 1024);
    }
  }
}

TEST_F(PlatformSocketTest, BytesWrittenWhileConnectingAreSentAfterTheConnect) {
  LoopbackServer server("echo");
  RecordingSocket* socket = makeSocket();
  socket->writeText("lost");  // closed: dropped
  EXPECT_EQ(socket->bytesQueued(), 0u);
  ASSERT_TRUE(socket->connect("localhost", server.port()));
  socket->writeText("hello ");
  socket->writeBytes("world", 5);
  socket->writeByte('!');
  // 6 + 5 + 1 bytes, all still queued because no poll has run since the connect began.
  EXPECT_EQ(socket->bytesQueued(), 12u);
  // The poll that reports the connect goes on to flush, so the queued bytes leave without a
  // further write.
  ASSERT_TRUE(pollUntil([&] { return socket->received.size() >= 12; }));
  EXPECT_EQ(std::string(socket->received.begin(), socket->received.end()), "hello world!");
  EXPECT_EQ(socket->bytesQueued(), 0u);
  std::string text;
  int port = 0;
  socket->remoteAddressText(text, port);
  EXPECT_EQ(text, "127.0.0.1");
  EXPECT_EQ(port, server.port());
  EXPECT_EQ(socket->remotePort(), server.port());
  EXPECT_NE(socket->localPort(), 0);

  // The owner's silent close: no onClose.
  socket->setConnectionState(kSocketClosed, 1);
  EXPECT_EQ(socket->events, (std::vector<std::string>{"connect", "data"}));
  EXPECT_TRUE(socket->closed());
  EXPECT_FALSE(socket->tcp().isOpen());
}

TEST_F(PlatformSocketTest, UnknownNameAndRefusedPeerFailTheConnect) {
  // The server ends with the block below, which leaves a port number that nobody should be
  // listening on.
  int port;
  {
    LoopbackServer server("echo");
    port = server.port();
  }
  StallingResolver resolver;
  resolver.release();  // fails at once
  RecordingSocket* unknown = makeSocket(&resolver);
  RecordingSocket* refused = makeSocket();
  ASSERT_TRUE(unknown->connect("no-such-host.invalid", port));
  ASSERT_TRUE(refused->connect("127.0.0.1", port));
  ASSERT_TRUE(pollUntil([&] { return unknown->closed() && refused->closed(); }));
  EXPECT_EQ(unknown->events, (std::vector<std::string>{"connect-failed"}));
  EXPECT_EQ(refused->events, (std::vector<std::string>{"connect-failed"}));
}

TEST_F(PlatformSocketTest, GiveUpAfterFifteenSecondsGivesOneFailure) {
  StallingResolver resolver;
  RecordingSocket* socket = makeSocket(&resolver);
  ASSERT_TRUE(socket->connect("stalled.invalid", 80));
  // The worker stores its start time before the lookup, so after this wait the start is 1000.
  // Moving the clock sooner could give a later start and no give-up.
  ASSERT_TRUE(resolver.waitForLookups(1));
  // 16000 - 1000 is exactly 15000, and poll gives up only above that; the later step makes it
  // 15001.
  host.now += PlatformSocket::kConnectGiveUpMilliseconds;
  pollSockets(manager);
  EXPECT_TRUE(socket->events.empty());  // not yet more than 15000 ms
  host.now += 1;
  pollSockets(manager);
  EXPECT_EQ(socket->events, (std::vector<std::string>{"connect-failed"}));
  EXPECT_FALSE(socket->tcp().isOpen());
  resolver.release();
  // The worker stores its late result before it is marked finished, so a poll after this wait, at
  // the latest, meets it and must drop it as stale. The wait also keeps the local resolver alive
  // until the worker has left it.
  ASSERT_TRUE(pollUntil([&] { return socket->workerFinished(); }));
  for (int i = 0; i < 5; ++i) pollSockets(manager);
  EXPECT_EQ(socket->events, (std::vector<std::string>{"connect-failed"}));
}

TEST(PrimitiveSocketCloseTest, CloseDuringAConnectWaitsForItToReturn) {
  StallingResolver resolver;
  PlatformPrimitiveSocketTCP tcp(&resolver);
  // Starts true, so that false at the end can only come from the connect.
  std::atomic<bool> connected{true};
  std::thread worker([&] { connected = tcp.connect("stalled.invalid", 80, false); });
  ASSERT_TRUE(resolver.waitForLookups(1));
  const int fd = tcp.fd();
  ASSERT_NE(fd, -1);
  tcp.setClosing(true);
  EXPECT_TRUE(tcp.close());
  // Shut down, not closed: the number cannot be reused under the connect.
  EXPECT_FALSE(tcp.isOpen());
  EXPECT_EQ(tcp.fd(), fd);
  EXPECT_TRUE(tcp.close());
  resolver.release();
  worker.join();
  EXPECT_FALSE(connected);
  // The descriptor that close left in place is given up once the connect returns, which the join
  // has made certain.
  EXPECT_EQ(tcp.fd(), -1);
}

TEST_F(PlatformSocketTest, FullSendBufferKeepsTheRestForLaterFlushes) {
  LoopbackServer server("silent");
  RecordingSocket* socket = makeSocket();
  ASSERT_TRUE(socket->connectAddress(PlatformSocketAddress(), "x", 1) == true);
  // An invalid address fails like a refusal.
  ASSERT_TRUE(pollUntil([&] { return socket->closed(); }));
  EXPECT_EQ(socket->events, (std::vector<std::string>{"connect-failed"}));

  RecordingSocket* silent = makeSocket();
  ASSERT_TRUE(silent->connect("localhost", server.port()));
  ASSERT_TRUE(pollUntil([&] { return silent->state() == kSocketConnected; }));
  constexpr size_t kBytes = 16 << 20;  // more than loopback buffers hold
  std::vector<uint8_t> bytes(kBytes, 0x5a);
  silent->writeBytes(bytes.data(), bytes.size());
  uint32_t previous = silent->bytesQueued();
  // Each poll offers the whole queue to sendRaw and drops only what was taken, so a full kernel
  // buffer leaves the rest in place and the count never grows.
  for (int i = 0; i < 20; ++i) {
    pollSockets(manager);
    EXPECT_LE(silent->bytesQueued(), previous);
    previous = silent->bytesQueued();
  }
  EXPECT_GT(silent->bytesQueued(), 0u);
  EXPECT_LT(silent->bytesQueued(), kBytes);
  EXPECT_EQ(silent->state(), kSocketConnected);
  EXPECT_EQ(silent->events, (std::vector<std::string>{"connect"}));
}

TEST_F(PlatformSocketTest, AdoptedDescriptorAndBusyPlayers) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  auto* socket = new RecordingSocket(manager, kPlayer, host, pair[0]);
  // The constructor sets the state directly and not through setConnectionState, so no connect
  // event is recorded.
  EXPECT_EQ(socket->state(), kSocketConnected);
  ASSERT_EQ(write(pair[1], "abc", 3), 3);
  // pollSockets skips the sockets of a busy player, so the three bytes wait in the kernel.
  host.busy = true;
  for (int i = 0; i < 5; ++i) pollSockets(manager);
  EXPECT_TRUE(socket->events.empty());
  host.busy = false;
  ASSERT_TRUE(pollUntil([&] { return socket->received.size() == 3; }));
  // The end of the stream makes the socket readable with a count of 0, which receiveOnce turns
  // into a close.
  close(pair[1]);
  ASSERT_TRUE(pollUntil([&] { return socket->closed(); }));
  EXPECT_EQ(socket->events, (std::vector<std::string>{"data", "close"}));
}

TEST_F(PlatformSocketTest, SocketsClosedAndReapedWhileTheirLookupsStall) {
  constexpr int kSockets = 24;
  StallingResolver resolver;
  std::vector<RecordingSocket*> sockets;
  for (int i = 0; i < kSockets; ++i) {
    sockets.push_back(makeSocket(&resolver));
    ASSERT_TRUE(sockets.back()->connect("stalled.invalid", 80 + i));
  }
  ASSERT_TRUE(resolver.waitForLookups(kSockets));
  // Half close themselves by the owner, half through the queue's removal.
  for (int i = 0; i < kSockets; i += 2) sockets[i]->setConnectionState(kSocketClosed, 0);
  // Only their running workers keep the 12 sockets just closed from being deleted. The loop below
  // may read them because the reap has to leave them alone.
  manager.reapClosedTargets(nullptr);
  for (RecordingSocket* socket : sockets) {
    ASSERT_FALSE(socket->workerFinished());  // none deleted under its worker
  }
  // removePlayer occupies the main thread, so another thread ends the stall; the delay lets
  // removePlayer begin while the lookups are still held.
  std::thread releaser([&resolver] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    resolver.release();
  });
  manager.removePlayer(kPlayer);
  releaser.join();
  // Sockets may be deleted from removePlayer on, so only the manager is asked, not the pointers
  // kept above.
  EXPECT_TRUE(base::test::turnUntil([&] { return manager.firstTarget() == nullptr; },
                                    [&] {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                      manager.reapClosedTargets(nullptr);
                                    }));
}

}  // namespace
}  // namespace net::test
