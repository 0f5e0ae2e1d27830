// The peer-to-peer connection test along the shipped chain: a core
// connection without a transport's interface up, one whose serverless
// "rtmfp:" transport runs its interface, and the same once closed.
#include <gtest/gtest.h>

#include "base/tests/WaitFor.h"
#include "binding/net/RtmfpConnectionState.h"
#include "gc/heap/GCHeap.h"
#include "net/media/connection/NetConnection.h"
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

}  // namespace
}  // namespace velmora
