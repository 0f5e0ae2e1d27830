// The NetGroup operations over a real RTMFP interface and its groups
// controller (a serverless connection on 127.0.0.1): the join's status
// event, the texts of sends, receive modes and strategies, the peer's
// group address, unknown request ids, and the defaults once closed.
#include "net/p2p/player/RTMFPNetGroupCalls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

// Drives the group operations from the test thread while a second thread connects the interface
// and runs its loop. The host below turns each group event into a line of text under a lock,
// because events can be queued on one thread and read on another. The fixture starts the loop,
// waits until the calls object reports it running, and closes it before joining the thread. The
// tests then compare returned texts, collected events and socket counts.
class GroupEventHost : public RTMFPConnectionHost {
 public:
  void queueStatusEvent(const char*, const char*) override {}
  // The event is owned here and freed on return, so only its text is kept; the target is recorded
  // merely as present or absent.
  void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) override {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(std::to_string(event->kind) + " " + event->code + " " + event->level +
                     (event->target ? " +target" : ""));
  }
  // Taking also empties the list, so each check sees only the events since the previous take.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> hold(lock);
    return std::exchange(events, {});
  }
  std::mutex lock;
  std::vector<std::string> events;
};

RTMFPInterface::Settings callSettings() {
  RTMFPInterface::Settings settings;
  const char key[] = "netgroup calls k";
  // The text has exactly 16 characters, so the copy fills the key and leaves out the terminating
  // zero.
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

// Routing, object replication and posting on.
constexpr const char* kGroup = "G:010001020103";

class NetGroupCallsTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    rtmfp = std::make_unique<RTMFPInterface>(&host, callSettings());
    // Connect and run share this thread, which becomes the network thread; run returns only once
    // the loop has ended.
    network = std::thread([this] {
      if (rtmfp->connect(nullptr, 0, "rtmfp:")) rtmfp->run();
    });
    calls = std::make_unique<RTMFPNetGroupCalls>(*rtmfp);
    // Polls for about five seconds at most, 500 rounds of 10 ms, since a call made before the loop
    // runs would get only the closed defaults.
    for (int i = 0; i < 500 && !calls->isRunning(); ++i) usleep(10000);
    ASSERT_TRUE(calls->isRunning());
  }
  void TearDown() override {
    // The close must come before the join, because the loop would otherwise keep running and the
    // join would never return.
    rtmfp->closeAndWait();
    network.join();
    // The calls object was built on a reference to the interface, so it goes first.
    calls.reset();
    rtmfp.reset();
    UtilTest::TearDown();
  }

  // Declared ahead of the interface that holds its address, so it is destroyed after it.
  GroupEventHost host;
  std::unique_ptr<RTMFPInterface> rtmfp;
  std::unique_ptr<RTMFPNetGroupCalls> calls;
  std::thread network;
  // Only the address matters: it is the opaque target whose presence shows up as +target in the
  // event texts.
  int target = 0;
};

TEST_F(NetGroupCallsTest, TheOperationsAnswerWithTheirTexts) {
  RTMFP::PlumoGroup* group = calls->join(kGroup, &target);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(calls->join("G:0", &target), nullptr) << "a malformed specifier";
  // A failed join still raises an event besides returning null. Taking both here leaves the list
  // empty for the check after the group is closed.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"10 NetGroup.Connect.Success status +target",
                                                   "10 NetGroup.Connect.Failed error +target"}));
  const std::vector<uint8_t> message{0x02, 0x00, 0x02, 'h', 'i'};

  EXPECT_EQ(calls->sendToNeighbor(group, message, "sideways"), "error") << "not a routing mode";
  EXPECT_EQ(calls->sendToNeighbor(group, message, "nextIncreasing"), "no route") << "no neighbour yet";
  EXPECT_EQ(calls->sendToNearest(group, message, std::string(64, '0'), std::string(64, '0'), ""), "error")
      << "one range text alone";
  EXPECT_TRUE(calls->post(group, message));

  EXPECT_EQ(calls->receiveMode(group), "exact") << "the groups controller's groups start exact";
  calls->setReceiveMode(group, "nearest");
  EXPECT_EQ(calls->receiveMode(group), "nearest");
  calls->setReceiveMode(group, "closest");
  EXPECT_EQ(calls->receiveMode(group), "nearest") << "an unknown mode changes nothing";

  EXPECT_EQ(calls->replicationStrategy(group), "lowestFirst");
  calls->setReplicationStrategy(group, "rarestFirst");
  calls->setReplicationStrategy(group, "randomFirst");
  EXPECT_EQ(calls->replicationStrategy(group), "rarestFirst") << "an unknown strategy changes nothing";

  EXPECT_EQ(calls->neighborCount(group), 0);
  // Filled with ones so that the zeros checked below prove all eight entries were written.
  double rates[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  calls->rates(group, rates);
  for (double rate : rates) EXPECT_EQ(rate, 0);
  // Answers to requests nobody made are dropped.
  calls->writeRequestedObject(group, 77, message);
  calls->denyRequestedObject(group, 78);
  calls->changeHaveObjects(group, 0, 9, true);
  calls->changeWantObjects(group, 3, 5, true);

  const std::string address = calls->groupAddressOfPeer(rtmfp->nearIdText());
  EXPECT_EQ(address.size(), 64u);
  EXPECT_EQ(address.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(calls->groupAddressOfPeer("not hexadecimal"), "");
  EXPECT_FALSE(calls->addNeighbor(group, rtmfp->nearIdText())) << "no server to meet a peer through";
  calls->close(group);
  // The receive mode's change moved the local coverage; nothing else was
  // raised.
  const std::vector<std::string> events = host.take();
  ASSERT_FALSE(events.empty());
  for (const std::string& event : events) EXPECT_EQ(event, "8 NetGroup.LocalCoverage.Notify status +target");

  // Closed: nothing runs and the defaults come back at once.
  rtmfp->closeAndWait();
  // From here a null group is enough, because the defaults are answered without using it. The
  // fixture's later close finds the loop already ended.
  EXPECT_FALSE(calls->isRunning());
  EXPECT_EQ(calls->join(kGroup, &target), nullptr);
  EXPECT_EQ(calls->receiveMode(nullptr), std::nullopt);
  EXPECT_EQ(calls->replicationStrategy(nullptr), "error");
}

TEST_F(NetGroupCallsTest, TheControllersSocketRequestsGoToTheGroupSockets) {
  // A source-specific group gets no socket; an unknown socket's close
  // changes nothing.
  int32_t answer = 0;
  // The adapter is used on the network thread, and answer is captured by reference, so the checks
  // below depend on this call returning only after the lambda has run.
  rtmfp->runOnNetworkThread([&] {
    RTMFPUtil::Sockaddr group, source;
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(30400);
    in4.sin_addr.s_addr = htonl(0xef000001);
    group.setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
    source.setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
    RTMFP::IPlumoGroupsControllerAdapter* adapter = rtmfp->groupsController()->adapter();
    // Passing a source address is what makes the request source-specific; it is refused with -1
    // and the socket count stays at 0.
    answer = adapter->openSocket(rtmfp->groupsController(), rtmfp->groupsController()->adapterContext(),
                                 &group, &source, 1);
    adapter->closeSocket(rtmfp->groupsController(), rtmfp->groupsController()->adapterContext(), 9);
  });
  EXPECT_EQ(answer, -1);
  EXPECT_EQ(rtmfp->groupSockets().count(), 0);
  EXPECT_EQ(rtmfp->selectEntryCount(), 6);
}

}  // namespace
}  // namespace net
