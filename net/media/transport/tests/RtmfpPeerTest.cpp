// A transport of an "rtmfp:" connection with its own RTMFP peer: the
// serverless connect reports success at once, the interface runs its loop
// on the send thread and is up, and closing the transport ends the loop.
#include "net/media/transport/RtmfpPeer.h"

#include <gtest/gtest.h>

#include "base/tests/WaitFor.h"
#include "gc/heap/GCHeap.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/tests/TransportFakes.h"

namespace net {
namespace {

using namespace transporttest;

class RtmfpPeerTest : public ::testing::Test {
 protected:
  // The peer-to-peer library's buffers come from the collector's heap.
  void SetUp() override { ASSERT_NE(gc::heapCreate(gc::HeapConfig{}), nullptr); }
  void TearDown() override { gc::heapDestroy(); }
};

TEST_F(RtmfpPeerTest, ServerlessConnectRunsTheInterfaceOnTheSendThread) {
  FakeConnection connection;
  {
    TransportEnvironment environment;
    auto peer = std::make_unique<RtmfpPeer>(RTMFPSettings{});
    RtmfpPeer* rtmfp = peer.get();
    environment.ownedPeer = std::move(peer);
    NetConnectionTransport transport(&connection, std::move(environment));
    ASSERT_NE(rtmfp->rtmfpStatus(), nullptr);
    TransportOptions options;
    options.uri = "RTMFP:";
    ASSERT_TRUE(transport.open("rtmfp:", -1, NetConnectionTransport::kKindRtmfp, options));
    ASSERT_TRUE(base::test::waitUntil([&] { return rtmfp->connected(); }));
    EXPECT_EQ(rtmfp->rtmfpStatus()->state(), RtmfpInterfaceStatus::kRunning);
    EXPECT_STREQ(transport.protocolName(), "rtmfp");
    EXPECT_EQ(connection.postedSoFar(), (std::vector<std::string>{"NetConnection.Connect.Success"}));
    transport.close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.threadsStopped(); }));
    EXPECT_EQ(rtmfp->rtmfpStatus()->state(), RtmfpInterfaceStatus::kClosed);
  }
}

TEST_F(RtmfpPeerTest, ACloseBeforeTheConnectRefusesIt) {
  FakeConnection connection;
  RtmfpPeer peer{RTMFPSettings{}};
  peer.attach(&connection);
  peer.close();
  EXPECT_FALSE(peer.connect("rtmfp:", 0, "rtmfp:"));
  EXPECT_FALSE(peer.connected());
}

}  // namespace
}  // namespace net
