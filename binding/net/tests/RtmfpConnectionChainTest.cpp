// The peer-to-peer connection test along the shipped chain: a core
// connection without a transport's interface up, one whose serverless
// "rtmfp:" transport runs its interface, and the same once closed; a group
// of such a connection joins through the connection's peer-to-peer
// interface over the RTMFP interface.
#include <gtest/gtest.h>

#include "base/tests/WaitFor.h"
#include "binding/net/RtmfpConnectionState.h"
#include "gc/heap/GCHeap.h"
#include "net/media/connection/NetConnection.h"
#include "net/media/connection/NetGroup.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/transport/RtmfpPeer.h"

namespace velmora {
namespace {

class RtmfpConnectionChainTest : public ::testing::Test {
 protected:
  // The peer-to-peer library's buffers come from the collector's heap.
  void SetUp() override { ASSERT_NE(gc::heapCreate(gc::HeapConfig{}), nullptr); }
  void TearDown() override { gc::heapDestroy(); }
};

TEST_F(RtmfpConnectionChainTest, FollowsTheCoreConnectionItsTransportAndItsInterface) {
  EXPECT_FALSE(isRtmfpConnected(nullptr)) << "no core connection";
  net::ClosingTransportList closing;
  {
    net::NetConnection plain(closing);
    EXPECT_FALSE(isRtmfpConnected(&plain)) << "a transport whose peer interface refuses";
  }
  net::TransportEnvironment environment;
  environment.ownedPeer = std::make_unique<net::RtmfpPeer>(net::RTMFPSettings{});
  net::NetConnection connection(closing, std::move(environment));
  EXPECT_FALSE(isRtmfpConnected(&connection)) << "not started";
  net::TransportOptions options;
  options.uri = "rtmfp:";
  ASSERT_TRUE(connection.openTransport("rtmfp:", -1, net::NetConnectionTransport::kKindRtmfp, options));
  ASSERT_TRUE(base::test::waitUntil([&] { return isRtmfpConnected(&connection); }));
  connection.transport()->close(1);
  ASSERT_TRUE(base::test::waitUntil([&] { return connection.transport()->threadsStopped(); }));
  EXPECT_FALSE(isRtmfpConnected(&connection)) << "closed";
}

// A group's status as its classic object would show it.
struct RecordingGroupObject : net::GroupScriptObject {
  bool deliverStatus(const net::StatusEvent& event) override {
    events.push_back(std::string(event.code) + " " + std::string(event.level));
    return true;
  }
  void clearNativeData() override {}
  std::vector<std::string> events;
};

TEST_F(RtmfpConnectionChainTest, AGroupOfAnRtmfpConnectionJoinsThroughItsInterface) {
  net::ClosingTransportList closing;
  // The connection's script object and the group's classic one outlive it.
  net::connectiontest::ScriptObject script;
  RecordingGroupObject object;
  net::TransportEnvironment environment;
  environment.ownedPeer = std::make_unique<net::RtmfpPeer>(net::RTMFPSettings{});
  net::NetConnection connection(closing, std::move(environment));
  ASSERT_NE(connection.peerGroupInterface(), nullptr);
  EXPECT_FALSE(connection.peerGroupInterface()->isRunning()) << "not before the transport opens";
  connection.bindScriptObject(&script);
  script.connected = true;
  net::TransportOptions options;
  options.uri = "rtmfp:";
  ASSERT_TRUE(connection.openTransport("rtmfp:", -1, net::NetConnectionTransport::kKindRtmfp, options));
  ASSERT_TRUE(base::test::waitUntil([&] { return isRtmfpConnected(&connection); }));
  net::PeerGroupInterface* peer = connection.peerGroupInterface();
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(peer->isRunning());
  EXPECT_EQ(connection.peerGroupInterface(), peer) << "one interface for the connection";

  auto* group = new net::NetGroup(nullptr, &connection);
  group->setScriptObject(&object);
  connection.attachGroup(group);
  group->join(std::string("G:010001020103"));
  ASSERT_NE(group->handle(), nullptr);
  connection.drainStatusQueue();
  const std::vector<std::string> heard{"onStatus NetConnection.Connect.Success status",
                                       "onStatus NetGroup.Connect.Success status +group"};
  EXPECT_EQ(script.events, heard) << "the serverless connect's success, then the group's";
  const std::vector<uint8_t> message{0x02, 0x00, 0x02, 'h', 'i'};
  EXPECT_EQ(group->sendToNeighbor(message, "sideways"), "error");
  EXPECT_EQ(group->receiveMode(), "exact");
  EXPECT_EQ(group->replicationStrategy(), "lowestFirst");
  group->setReplicationStrategy("randomFirst");
  EXPECT_EQ(group->replicationStrategy(), "lowestFirst") << "an unknown strategy changes nothing";
  EXPECT_EQ(group->post(message), net::sha256Hex(message));
  EXPECT_EQ(group->convertPeerIdToGroupAddress("zz"), "");

  // The connection's close leaves the group on the network thread first,
  // then the group goes with the connection.
  connection.close();
  EXPECT_EQ(connection.peerGroupInterface(), nullptr);
}

}  // namespace
}  // namespace velmora
