// The lifetimes of perishable group messages on the send queue: {1000, -1}
// (fetch requests) waits a second and is never retransmitted, {5000, -2}
// (posting requests) waits five seconds and is then retransmitted without
// limit, and a message without limits never expires; one expired fragment
// abandons its whole message.
#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/SendFlow.h"

namespace RTMFP::test {
namespace {

class SendLifetimeTest : public RTMFPUtil::test::UtilTest {};

TEST_F(SendLifetimeTest, LifetimePairsDecideWhenAFragmentExpires) {
  constexpr uint32_t kQueued = 0xFFFFFF00u;  // the checks cross the clock's wrap
  struct Case {
    const char* name;
    bool limited;
    int32_t queueLimit, retransmitLimit;
    uint32_t sentAfter;  // 0: never sent
    uint32_t checkedAfter;
    bool expired;
  };
  const Case cases[] = {
      {"fetch request waiting", true, 1000, -1, 0, 1000, false},
      {"fetch request waited too long", true, 1000, -1, 0, 1001, true},
      // Once sent, a fetch request is never sent again.
      {"fetch request sent once", true, 1000, -1, 400, 400, true},
      {"posting request waiting", true, 5000, -2, 0, 5000, false},
      {"posting request waited too long", true, 5000, -2, 0, 5001, true},
      {"posting request retransmitted", true, 5000, -2, 4000, 900000, false},
      {"no limits", false, SendDataLifetime::kNoLimit, SendDataLifetime::kNoLimit, 0, 3600000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* lifetime = new SendDataLifetime(c.queueLimit, c.retransmitLimit, c.limited);
    const uint8_t bytes[2] = {1, 2};
    auto* first = new SendData(nullptr, bytes, 1, 1, lifetime, kQueued, SendData::kFirst);
    auto* last = new SendData(nullptr, bytes + 1, 1, 2, lifetime, kQueued, SendData::kLast);
    lifetime->release();
    if (c.sentAfter) {
      first->transmissions = 1;
      first->firstTransmissionTime = kQueued + c.sentAfter;
    }
    EXPECT_EQ(first->isAbandoned(kQueued + c.checkedAfter), c.expired);
    // The other fragment, never sent and checked at once, follows the message.
    EXPECT_EQ(last->isAbandoned(kQueued), c.expired);
    first->release();
    last->release();
  }
}

}  // namespace
}  // namespace RTMFP::test
