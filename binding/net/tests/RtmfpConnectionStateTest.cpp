// The peer-to-peer connection test along its chain of doubles: every
// missing link, and the interface's states 0 to 3 with and without its
// connected flag, which another thread sets while the main thread reads.
#include "binding/net/RtmfpConnectionState.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

struct Transport final : NetConnectionTransportLink {
  const RtmfpInterfaceStatus* rtmfpInterface() const override { return rtmfp; }
  const RtmfpInterfaceStatus* rtmfp = nullptr;
};
struct CoreConnection final : CoreNetConnectionLink {
  const NetConnectionTransportLink* transport() const override { return link; }
  const NetConnectionTransportLink* link = nullptr;
};
struct ScriptConnection final : ScriptNetConnectionLink {
  const CoreNetConnectionLink* coreConnection() const override { return core; }
  const CoreNetConnectionLink* core = nullptr;
};

TEST(RtmfpConnectionStateTest, EveryLinkMustExist) {
  RtmfpInterfaceStatus rtmfp;
  rtmfp.setState(RtmfpInterfaceStatus::kRunning);
  rtmfp.markConnected();
  Transport transport;
  CoreConnection core;
  ScriptConnection connection;
  EXPECT_FALSE(isRtmfpConnected(connection)) << "no core connection";
  connection.core = &core;
  EXPECT_FALSE(isRtmfpConnected(connection)) << "no transport";
  core.link = &transport;
  EXPECT_FALSE(isRtmfpConnected(connection)) << "never started an rtmfp: connection";
  transport.rtmfp = &rtmfp;
  EXPECT_TRUE(isRtmfpConnected(connection));
}

TEST(RtmfpConnectionStateTest, StatesAndTheConnectedFlag) {
  for (uint32_t state = 0; state <= 3; ++state) {
    for (bool connected : {false, true}) {
      RtmfpInterfaceStatus rtmfp;
      Transport transport;
      transport.rtmfp = &rtmfp;
      CoreConnection core;
      core.link = &transport;
      ScriptConnection connection;
      connection.core = &core;
      // The transport's thread writes the words.
      std::thread([&] {
        rtmfp.setState(RtmfpInterfaceStatus::State(state));
        if (connected) rtmfp.markConnected();
      }).join();
      EXPECT_EQ(isRtmfpConnected(connection), state == 1 && connected) << state << " " << connected;
    }
  }
}

}  // namespace
}  // namespace velmora
