// The group sockets of an RTMFP connection: what cannot be opened, the
// unknown close, sends from the direct socket; and, in the network
// namespace of in_multicast_namespace.sh, real sockets joined to a group
// on lo: ids from 4 behind the six fixed select entries, datagrams handed
// to the group input with their tag on the network thread, close.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

// Runs a real connection loop on a second thread while the test thread opens, closes and sends on
// its group sockets through closures handed to that loop. Because each closure has finished before
// the test goes on, it can capture locals by reference and leave its result in them. Socket and
// select entry counts are then read directly from the test thread. Datagrams travel the other way,
// from the loop into a list guarded by a mutex. Status events are ignored, since the tests judge
// by return values, counts and received bytes.
class SilentHost : public RTMFPConnectionHost {
 public:
  void queueStatusEvent(const char*, const char*) override {}
};

RTMFPInterface::Settings groupSettings() {
  RTMFPInterface::Settings settings;
  // The text has exactly 16 characters, and the copy takes those without the terminating zero. A
  // shorter text would make the copy read past the array.
  const char key[] = "group sockets ke";
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

// The port is given in host order and converted here. The text must be a dotted IPv4 address, as
// the result of the parse is not checked.
sockaddr_in ipv4(const char* text, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, text, &address.sin_addr);
  return address;
}

// A serverless connection whose loop runs on a thread of its own; `onLoop`
// runs a function there and waits for it.
class GroupSocketsTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    rtmfp = std::make_unique<RTMFPInterface>(&host, groupSettings());
    // Connecting and running share one thread. If the connect fails the thread simply ends, and
    // the state check below reports it.
    network = std::thread([this] {
      if (rtmfp->connect(nullptr, 0, "rtmfp:")) rtmfp->run();
    });
    // Waits up to 500 times 10 ms, about 5 s, because the tests hand work to the loop as soon as
    // this returns.
    for (int i = 0; i < 500 && rtmfp->status().state() != RtmfpInterfaceStatus::kRunning; ++i) usleep(10000);
    ASSERT_EQ(rtmfp->status().state(), RtmfpInterfaceStatus::kRunning);
  }
  // The order matters: the loop is told to stop, its thread is joined, and only then is the count
  // read, when nothing else can change it. The interface is destroyed before the base fixture is
  // torn down, the reverse of the set-up.
  void TearDown() override {
    rtmfp->closeAndWait();
    network.join();
    EXPECT_EQ(rtmfp->groupSockets().count(), 0) << "the loop's clean-up closes every group socket";
    rtmfp.reset();
    UtilTest::TearDown();
  }
  template <class Function>
  void onLoop(Function function) {
    // A failed assertion leaves only this helper, not the calling test, which carries on with its
    // captured variables unchanged.
    ASSERT_TRUE(rtmfp->runOnNetworkThread(function));
  }
  int32_t open(const char* group, uint16_t port, int32_t tag, bool noSocket = false) {
    // Starts at -2, which is neither an id nor the -1 of a refused request, so a closure that
    // never ran can be told apart.
    int32_t id = -2;
    onLoop([&] {
      RTMFPUtil::Sockaddr address;
      const sockaddr_in in4 = ipv4(group, port);
      address.setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
      id = rtmfp->openGroupSocket(&address, noSocket, tag);
    });
    return id;
  }

  // Declared before the interface that keeps a pointer to it, so it is destroyed after it.
  SilentHost host;
  std::unique_ptr<RTMFPInterface> rtmfp;
  std::thread network;
};

TEST_F(GroupSocketsTest, RequestsThatCannotBeMetAndUnknownClosesChangeNothing) {
  int32_t withoutAddress = -2;
  onLoop([&] { withoutAddress = rtmfp->openGroupSocket(nullptr, false, 1); });
  EXPECT_EQ(withoutAddress, -1);
  EXPECT_EQ(open("239.9.9.9", 30001, 1, true), -1) << "the no-socket flag";
  // 4 is the id the first socket would get and -1 the value of a refused request; neither names an
  // open socket here.
  onLoop([&] { rtmfp->closeGroupSocket(4); });
  onLoop([&] { rtmfp->closeGroupSocket(-1); });
  EXPECT_EQ(rtmfp->groupSockets().count(), 0);
  EXPECT_EQ(rtmfp->selectEntryCount(), 6);
}

TEST_F(GroupSocketsTest, PacketsGoFromTheDirectSocketToIPv4Only) {
  const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
  // Port 0 lets the system choose a free port, which getsockname then writes back into the address
  // used as the destination.
  sockaddr_in local = ipv4("127.0.0.1", 0);
  ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  socklen_t length = sizeof local;
  getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length);
  static const uint8_t bytes[] = {7, 8, 9};
  onLoop([&] {
    RTMFPUtil::Sockaddr to;
    to.setSockaddr(reinterpret_cast<const sockaddr*>(&local));
    rtmfp->sendGroupPacket(bytes, sizeof bytes, &to);
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_addr = in6addr_loopback;
    // Already in network byte order, so it is copied without conversion.
    six.sin6_port = local.sin_port;
    RTMFPUtil::Sockaddr other;
    other.setSockaddr(reinterpret_cast<const sockaddr*>(&six));
    rtmfp->sendGroupPacket(bytes, sizeof bytes, &other);
    rtmfp->sendGroupPacket(bytes, sizeof bytes, nullptr);
  });
  pollfd entry{receiver, POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 2000), 1);
  uint8_t got[16];
  sockaddr_in from{};
  socklen_t fromLength = sizeof from;
  ASSERT_EQ(recvfrom(receiver, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
  EXPECT_EQ(ntohs(from.sin_port), uint16_t(rtmfp->directSocket().localPort())) << "from the direct socket";
  // One datagram has been read by now, so a further 100 ms of silence means the IPv6 and null
  // destinations added none.
  EXPECT_EQ(poll(&entry, 1, 100), 0) << "nothing else";
  close(receiver);
}

// Skips unless the binary runs in the multicast namespace.
#define REQUIRE_MULTICAST_NAMESPACE()                                                     \
  do {                                                                                    \
    if (!std::getenv("PLUMO_MULTICAST_NAMESPACE")) {                                      \
      const char* why = std::getenv("PLUMO_MULTICAST_NAMESPACE_MISSING");                 \
      GTEST_SKIP() << "no multicast namespace: "                                          \
                   << (why ? why : "run through in_multicast_namespace.sh (ctest does)"); \
    }                                                                                     \
  } while (0)

// A datagram as the input callback saw it. The bytes are copied because the test reads them after
// the callback has returned, and the thread is compared inside the callback, where it is the
// current one.
struct Arrival {
  int32_t tag;
  std::vector<uint8_t> bytes;
  bool onNetworkThread;
};

TEST_F(GroupSocketsTest, JoinedSocketsDeliverWithTheirTagOnTheNetworkThread) {
  REQUIRE_MULTICAST_NAMESPACE();
  std::mutex lock;
  std::vector<Arrival> arrivals;
  std::thread::id loopThread;
  onLoop([&] {
    loopThread = std::this_thread::get_id();
    // Installed before any socket is opened, so the first datagram already finds it.
    rtmfp->setGroupDatagramInput(
        [&](int32_t tag, const uint8_t* bytes, uint32_t length, const sockaddr*, uint32_t) {
          std::lock_guard<std::mutex> hold(lock);
          arrivals.push_back(
              {tag, std::vector<uint8_t>(bytes, bytes + length), std::this_thread::get_id() == loopThread});
        });
  });
  // The tags differ from the ids 4 and 5, so a delivered id could not pass for a tag.
  const int32_t first = open("239.20.1.1", 30211, 71);
  const int32_t second = open("239.20.1.2", 30212, 72);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 5);
  EXPECT_EQ(rtmfp->selectEntryCount(), 8) << "behind the six fixed entries";

  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  in_addr loopback{};
  inet_pton(AF_INET, "127.0.0.1", &loopback);
  // Sends multicast out through the loopback interface; otherwise the routing table would choose
  // the interface.
  setsockopt(sender, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
  auto sendTo = [&](const char* group, uint16_t port, uint8_t byte) {
    const sockaddr_in to = ipv4(group, port);
    ASSERT_EQ(sendto(sender, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
  };
  auto waitFor = [&](size_t count) {
    for (int i = 0; i < 300; ++i) {
      {
        // The lock is held only for the look at the list. Holding it through the sleep would keep
        // the callback from adding arrivals.
        std::lock_guard<std::mutex> hold(lock);
        if (arrivals.size() >= count) return true;
      }
      usleep(10000);
    }
    return false;
  };
  // Datagrams on two sockets have no order between them, so the first is awaited before the second
  // is sent. That makes arrivals[0] surely the one with tag 72.
  sendTo("239.20.1.2", 30212, 0x22);
  ASSERT_TRUE(waitFor(1));
  sendTo("239.20.1.1", 30211, 0x11);
  ASSERT_TRUE(waitFor(2));
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(arrivals[0].tag, 72);
    EXPECT_EQ(arrivals[0].bytes, std::vector<uint8_t>{0x22});
    EXPECT_EQ(arrivals[1].tag, 71);
    for (const Arrival& arrival : arrivals) EXPECT_TRUE(arrival.onNetworkThread);
  }

  onLoop([&] { rtmfp->closeGroupSocket(first); });
  EXPECT_EQ(rtmfp->groupSockets().count(), 1);
  EXPECT_EQ(rtmfp->selectEntryCount(), 7);
  onLoop([&] { rtmfp->closeGroupSocket(first); });
  EXPECT_EQ(rtmfp->groupSockets().count(), 1) << "an id closed already";
  // The closed group is sent to first. Only 0x44 should be added to the two earlier arrivals,
  // making three.
  sendTo("239.20.1.1", 30211, 0x33);
  sendTo("239.20.1.2", 30212, 0x44);
  ASSERT_TRUE(waitFor(3));
  // The wait above ends at the third arrival, so this pause gives a stray fourth time to show up.
  usleep(100000);
  {
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(arrivals.size(), 3u) << "the closed socket reads nothing";
    EXPECT_EQ(arrivals[2].tag, 72);
  }
  // Id 4 is free again, yet the next socket gets 6, so a late close with the old id cannot hit a
  // newer socket.
  EXPECT_EQ(open("239.20.1.3", 30213, 73), 6) << "ids are not reused";
  close(sender);
}

}  // namespace
}  // namespace net
