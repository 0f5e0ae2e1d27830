// The session-less handler's output queue: one packet a queued chunk, on
// its own interface, with the header its flags ask for; every interface for
// a negative interface ID; items of a vanished or unknown interface never
// sent; and startup packets read by nobody else.
#include "net/p2p/transport/NoSession.h"

#include <arpa/inet.h>

#include <thread>

#include "net/p2p/transport/tests/EndpointFixture.h"

namespace RTMFP::test {
namespace {

class NoSessionTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    first = instance->addInterface(1);
    second = instance->addInterface(3);
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(40009);
    in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.setSockaddr(reinterpret_cast<sockaddr*>(&in4));
  }
  bool queue(int32_t interfaceId, uint32_t flags, uint32_t echo = 0, const Bytes& payload = {'o', 'k'}) {
    return instance->noSession()->sendChunk(kChunkPing, payload.data(), uint32_t(payload.size()), nullptr, 5,
                                            interfaceId, &peer, flags, echo);
  }
  // The plain packet of a sent datagram (the pass-through cipher) without
  // its time stamp, which follows the flags byte.
  static Bytes plainOf(const Bytes& datagram) {
    Bytes plain(datagram.begin() + 4, datagram.end());
    plain.erase(plain.begin() + 1, plain.begin() + 3);
    return plain;
  }

  int32_t first = -1;
  int32_t second = -1;
  RTMFPUtil::Sockaddr peer;
};

TEST_F(NoSessionTest, EachQueuedChunkBecomesOnePacketWithTheHeaderItsFlagsAsk) {
  const struct {
    uint32_t flags;
    uint32_t echo;
    Bytes payload;
    Bytes plain;
  } cases[] = {
      {NoSessionItem::kStartup, 0, {'o', 'k'}, {0x0B, 0x01, 0x00, 0x02, 'o', 'k'}},
      {0, 0, {}, {0x08, 0x01, 0x00, 0x00}},
      {NoSessionItem::kEcho, 0xBEEF, {'e'}, {0x0C, 0xBE, 0xEF, 0x01, 0x00, 0x01, 'e'}},
      {NoSessionItem::kWholeChunks | NoSessionItem::kStartup,
       0,
       {0x41, 0x00, 0x00},
       {0x0B, 0x41, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    platform.sent.clear();
    ASSERT_TRUE(queue(first, c.flags, c.echo, c.payload));
    EXPECT_FALSE(instance->onInterfaceWritable(first));
    ASSERT_EQ(platform.sent.size(), 1u);
    EXPECT_EQ(plainOf(platform.sent[0]), c.plain);
    EXPECT_EQ(unscrambleSessionId(platform.sent[0].data(), uint32_t(platform.sent[0].size())), 5u);
  }
  EXPECT_TRUE(instance->noSession()->isIdle());
}

TEST_F(NoSessionTest, ANegativeInterfaceQueuesOnEveryInterfaceAndEachSendsOnlyItsOwn) {
  ASSERT_TRUE(queue(-1, NoSessionItem::kStartup));
  EXPECT_EQ(platform.writableRequests, (std::vector<int32_t>{1, 3}));
  // Something still waits (for the other interface), so the interface
  // calls once more and finds nothing of its own.
  EXPECT_TRUE(instance->onInterfaceWritable(second));
  EXPECT_FALSE(instance->onInterfaceWritable(second));
  EXPECT_EQ(platform.sent.size(), 1u);
  EXPECT_FALSE(instance->noSession()->isIdle());
  EXPECT_FALSE(instance->onInterfaceWritable(first));
  EXPECT_EQ(platform.sent.size(), 2u);
  EXPECT_TRUE(instance->noSession()->isIdle());

  EXPECT_FALSE(queue(7, 0));  // no such interface: nothing waits for it
  EXPECT_TRUE(instance->noSession()->isIdle());
}

TEST_F(NoSessionTest, AChunkThatCannotBeBuiltIsDroppedUnsent) {
  const Bytes big(5000, 1);
  ASSERT_TRUE(queue(first, NoSessionItem::kStartup, 0, big));
  ASSERT_TRUE(queue(first, NoSessionItem::kStartup));
  EXPECT_TRUE(instance->onInterfaceWritable(first));
  EXPECT_TRUE(platform.sent.empty());
  EXPECT_FALSE(instance->onInterfaceWritable(first));
  EXPECT_EQ(platform.sent.size(), 1u);
}

TEST_F(NoSessionTest, AnEndpointEndsWithHandshakeChunksStillQueued) {
  ASSERT_TRUE(queue(-1, NoSessionItem::kStartup));
  ASSERT_TRUE(queue(first, 0));
  instance->release();
  instance = nullptr;
  EXPECT_TRUE(platform.sent.empty());
}

#ifndef NDEBUG
using NoSessionDeathTest = NoSessionTest;

TEST_F(NoSessionDeathTest, TheEndpointRefusesASecondThread) {
  instance->serviceTimers();
  EXPECT_DEATH(
      {
        std::thread other([this] { instance->serviceTimers(); });
        other.join();
      },
      "check failed");
}
#endif

}  // namespace
}  // namespace RTMFP::test
