// The flow base: the rate calculator's three regimes and its window roll,
// the delivery ratio on the same window, the API adapter that cannot be
// cleared, and the session values with and without a session.
#include "net/p2p/transport/Flow.h"

#include <arpa/inet.h>

#include "net/p2p/transport/tests/EndpointFixture.h"

namespace RTMFP::test {
namespace {

// The least a concrete Flow needs: the address notification does nothing, and bind passes a
// session to setSession so that a test can attach one long after construction.
class PlainFlow : public Flow {
 public:
  explicit PlainFlow(Instance* endpoint) : Flow(endpoint) {}
  void notifyAddressChanged() override {}
  void bind(Session* session) { setSession(session); }
};

// One table row: the adds are applied in order, each at its offset from the calculator's start,
// then the rate is read once at offset `at`.
struct RateCase {
  const char* name;
  uint32_t period;
  std::vector<std::pair<uint32_t, uint64_t>> adds;  // (offset, bytes)
  uint32_t at;
  double expected;
};

TEST(FlowRateCalculatorTest, RatesFollowTheWindow) {
  // Inside a window the current rate weighs d / period and the previous rate the rest. With 5000
  // bytes read at d = 2500 that is 2000 * 0.5 + 0 * 0.5 = 1000. Zero elapsed is taken as 1, so the
  // division holds: 10 bytes give 10000 / 5000 = 2.
  const RateCase cases[] = {
      {"nothing yet", 5000, {}, 1000, 0.0},
      {"zero elapsed counts as one", 5000, {{0, 10}}, 0, 10.0 / 1 * 1000 * (1.0 / 5000)},
      {"half a window", 5000, {{0, 5000}}, 2500, 5000.0 / 2500 * 1000 * 0.5},
      {"a full window", 5000, {{0, 5000}}, 5000, 1000.0},
      {"fading after the window", 5000, {{0, 5000}}, 7500, 1000.0 * 0.5},
      {"gone after two windows", 5000, {{0, 5000}}, 10001, 0.0},
      {"the window rolls by one period",
       5000,
       {{0, 5000}, {6000, 500}},
       6000,
       // previous rate 1000 * 0.8, window at 5000, d = 1000.
       (1.0 - 0.2) * 800.0 + 500.0 / 1000 * 1000 * 0.2},
      {"a late add starts afresh", 5000, {{0, 5000}, {20000, 100}}, 21000, 100.0 / 1000 * 1000 * 0.2},
      {"period 0 stored as 1", 0, {{0, 1}}, 1, 1000.0},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 4096 below the 32-bit limit: offset 2500 is still before the wrap, offset 5000 reads as
    // clock 904. Elapsed time must therefore come from unsigned subtraction, not from comparing
    // clock values.
    const uint32_t start = 0xFFFFF000u;  // across the clock's wrap
    Flow::RateCalculator calculator(start);
    calculator.setPeriod(c.period);
    for (const auto& [offset, bytes] : c.adds) calculator.addBytes(bytes, start + offset);
    EXPECT_NEAR(calculator.rate(start + c.at), c.expected, 1e-9);
  }
}

// The add at 7100 is 7000 into a 5000 window, so the start moves to 5100 and not to the time of
// the add. The add at 30100 is 25000 past that, more than two periods, so the window restarts at
// the add itself.
TEST(FlowRateCalculatorTest, ARollMovesTheStartByExactlyOnePeriod) {
  Flow::RateCalculator calculator(100);
  EXPECT_EQ(calculator.period(), 5000u);
  calculator.addBytes(1, 100 + 7000);
  EXPECT_EQ(calculator.windowStart(), 5100u);
  calculator.addBytes(1, 100 + 30000);
  EXPECT_EQ(calculator.windowStart(), 30100u);
}

class FlowTest : public EndpointTest {};

TEST_F(FlowTest, TheDeliveryRatioBlendsAbandonedFragmentsIntoTheWindow) {
  auto* flow = new PlainFlow(instance);
  // The clock does not move between construction and this line, so the flow's own window also
  // starts here.
  const uint32_t start = platform.clock;
  EXPECT_DOUBLE_EQ(flow->deliveryRatio(start + 2500), 1.0);
  flow->recordTransfer(100, 3, 1, start);
  // Half the window: half the previous ratio (1.0), half 3 / 4.
  EXPECT_DOUBLE_EQ(flow->deliveryRatio(start + 2500), 0.5 * 1.0 + 0.5 * 0.75);
  // After the window the current ratio fades back to the indicator.
  EXPECT_DOUBLE_EQ(flow->deliveryRatio(start + 7500), 0.5 * 1.0 + 0.5 * 0.75);
  // More than two periods without a transfer leave nothing to measure, and the ratio is back at
  // 1.0, the value of a flow that has sent nothing.
  EXPECT_DOUBLE_EQ(flow->deliveryRatio(start + 10001), 1.0);
  // A roll keeps the ratio at the roll as the previous one.
  flow->recordTransfer(0, 0, 1, start + 6000);
  // At 6000 the new window is 1000 old, so the old ratio has faded by 0.2: 0.2 + 0.6 = 0.8. The
  // new window holds one abandoned fragment and none delivered, ratio 0, which gives 0.8 * 0.8 + 0
  // = 0.64.
  const double atRoll = 0.2 * 1.0 + 0.8 * 0.75;
  EXPECT_DOUBLE_EQ(flow->deliveryRatio(start + 6000), 0.8 * atRoll + 0.2 * 0.0);
  EXPECT_EQ(flow->totalBytes(), 100u);
  // The current readers take their time from the platform clock, so it has to be moved to the
  // instant the explicit call names.
  platform.clock = start + 6000;
  EXPECT_DOUBLE_EQ(flow->currentDeliveryRatio(), flow->deliveryRatio(start + 6000));
  EXPECT_GT(flow->currentRate(), 0.0);
  flow->release();
}

TEST_F(FlowTest, TheAdapterCannotBeCleared) {
  auto* flow = new PlainFlow(instance);
  EXPECT_EQ(flow->apiAdapter(), &api);
  EXPECT_FALSE(flow->setAPIAdapter(nullptr));
  EXPECT_EQ(flow->apiAdapter(), &api);
  // The flow keeps the bare pointer, so this adapter has to outlive it; the release below comes
  // before the end of the scope.
  IAPIAdapter other;
  EXPECT_TRUE(flow->setAPIAdapter(&other));
  EXPECT_EQ(flow->apiAdapter(), &other);
  flow->release();
}

TEST_F(FlowTest, SessionValuesNeedASession) {
  auto* flow = new PlainFlow(instance);
  uint8_t buffer[64] = {};
  // In and out: the buffer's capacity on entry, the address's size after a successful call.
  uint32_t length = sizeof buffer;
  EXPECT_EQ(flow->copyFarCertificate(), nullptr);
  EXPECT_EQ(flow->getNearNonce(buffer, sizeof buffer), 0);
  EXPECT_EQ(flow->getFarNonce(buffer, sizeof buffer), 0);
  EXPECT_EQ(flow->sessionSmoothedRTT(), 0u);
  EXPECT_EQ(flow->sessionRetransmissionTimeout(), 0u);
  EXPECT_FALSE(flow->getPeerAddress(buffer, &length));
  flow->setSessionTimeout(5);  // nothing to change
  flow->setSessionKeepalivePeriod(5);

  ScriptedSession* session = addSession('a');
  flow->bind(session);
  EXPECT_EQ(flow->sessionSmoothedRTT(), TransmissionControl::kInitialSmoothedRtt);
  EXPECT_EQ(flow->sessionRetransmissionTimeout(), TransmissionControl::kInitialRto);
  EXPECT_FALSE(flow->getPeerAddress(buffer, &length));  // no address yet
  flow->setSessionTimeout(4321);
  EXPECT_EQ(session->retransmissionLimit(), 4321u);
  flow->setSessionKeepalivePeriod(1234);
  EXPECT_EQ(session->keepalivePeriod(), 1234u);

  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(1935);
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  RTMFPUtil::Sockaddr address;
  address.setSockaddr(reinterpret_cast<const sockaddr*>(&in));
  session->setAddress(&address);
  // One byte less than a sockaddr_in needs: the call fails and leaves the length as it was instead
  // of writing a part.
  length = 15;
  EXPECT_FALSE(flow->getPeerAddress(buffer, &length));
  EXPECT_EQ(length, 15u);
  length = sizeof buffer;
  ASSERT_TRUE(flow->getPeerAddress(buffer, &length));
  EXPECT_EQ(length, 16u);
  const auto* out = reinterpret_cast<const sockaddr_in*>(buffer);
  EXPECT_EQ(out->sin_port, htons(1935));
  EXPECT_EQ(out->sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  flow->release();
}

}  // namespace
}  // namespace RTMFP::test
