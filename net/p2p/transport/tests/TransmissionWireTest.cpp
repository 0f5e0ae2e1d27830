// The transmission controller inside a live session between two endpoints
// on the test wire: the first echo's time-out, the window a loss leaves on
// both sides of the 67,200-byte line and at the floor, loss only at the
// third later acknowledgement, the time-out's 1,024-byte window and its
// back-off seen in the retransmission times, a congestion-avoidance step
// with its remainder after an acknowledgement delayed by about 200 ms, and
// the controller's bounds through whole transfers under seeded loss and
// reordering. The sender's state is read through its session's controller.
#include <algorithm>
#include <sstream>

#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/tests/FlowFixture.h"

namespace RTMFP::test {
namespace {

// How long a single packet with user data waits for its acknowledgement.
constexpr uint32_t kAcknowledgementDelay = 200;

// A data chunk's header before the first fragment of a packet: flags, flow
// ID, sequence number and forward offset, one byte each while they are
// small, then the flow's options with their end marker until the peer has
// acknowledged something.
uint32_t firstChunkHeader(const SendFlow* flow) {
  return 4 + (flow->options() ? flow->options()->length() + 1 : 0);
}

class TransmissionWireTest : public FlowWireTest {
 protected:
  TransmissionControl& control() { return session->control(); }
  void setDelay(uint32_t milliseconds) {
    TestWire::LinkConditions link;
    link.delay = milliseconds;
    wire->setDefaultConditions(link);
  }
  // Datagrams from A to B are dropped (true) or delivered.
  void cutAToB(bool cut) {
    TestWire::LinkConditions link;
    link.delay = m_delay;
    link.loss = cut ? 1 : 0;
    wire->setLink(stationA, stationB, link);
  }
  // Empty messages: one fragment of weight 64 each, four bytes on the wire
  // after the first of a packet.
  static void writeEmpty(SendFlow* flow, int32_t count) {
    for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(flow->write(nullptr, 0));
  }
  // The times, from the given one, at which one station sent datagrams of
  // at least the length.
  std::vector<uint32_t> sendTimes(const TestWire::Station* from, const TestWire::Station* to,
                                  uint32_t minimumLength, uint32_t since) const {
    const std::string route = from->name() + ">" + to->name();
    std::vector<uint32_t> times;
    for (const std::string& line : wire->trace()) {
      std::istringstream in(line);
      uint32_t time = 0;
      std::string path;
      uint32_t length = 0;
      in >> time >> path >> length;
      if (path == route && length >= minimumLength && !RTMFPUtil::timeBefore(time, since))
        times.push_back(time);
    }
    return times;
  }

  // A flow whose first message has gone through (a new receive flow is
  // acknowledged at once), on a session quiet long enough for its one
  // time-out to leave the window at the floor.
  SendFlow* openKnownFlow() {
    setDelay(m_delay);
    SendFlow* flow = openFlow();
    if (!flow || !flow->write(nullptr, 0)) return nullptr;
    wire->run(1000);
    EXPECT_EQ(control().flightSize(), 0u);
    EXPECT_EQ(control().congestionWindow(), TransmissionControl::kMinimumWindow);
    return flow;
  }

  uint32_t m_delay = 5;
};

struct EchoCase {
  uint32_t delay;
  uint32_t smoothedRtt;
  uint32_t rttVariance;
  uint32_t measuredRto;
  uint32_t effectiveRto;
};

class FirstEchoTest : public TransmissionWireTest, public testing::WithParamInterface<EchoCase> {};

TEST_P(FirstEchoTest, TheFirstEchoStartsTheEstimate) {
  const EchoCase& c = GetParam();
  // The handshake gives no sample: the session starts from the initial values.
  EXPECT_FALSE(control().rttMeasured());
  EXPECT_EQ(control().effectiveRto(), TransmissionControl::kInitialRto);
  setDelay(c.delay);
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);
  // A new receive flow is acknowledged at once, so the echo measures the
  // bare round trip.
  const Bytes message(2000, 0x42);
  const uint32_t sent = wire->now();
  ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size())));
  wire->run(2 * c.delay);
  EXPECT_EQ(sendTimes(stationB, stationA, 1, sent), std::vector<uint32_t>{sent + c.delay});
  EXPECT_TRUE(control().rttMeasured());
  EXPECT_EQ(control().smoothedRtt(), c.smoothedRtt);
  EXPECT_EQ(control().rttVariance(), c.rttVariance);
  EXPECT_EQ(control().measuredRto(), c.measuredRto);
  EXPECT_EQ(control().effectiveRto(), c.effectiveRto);
  EXPECT_EQ(control().flightSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Delays, FirstEchoTest,
                         testing::Values(EchoCase{1, 1, 0, 2, 250},  // R = 0: the 250 ms floor
                                         EchoCase{50, 100, 50, 301, 301}));

struct LossCase {
  uint32_t flight;  // in flight when the third later acknowledgement arrives
  uint32_t window;  // threshold and window after the loss
};

class LossWindowTest : public TransmissionWireTest, public testing::WithParamInterface<LossCase> {};

// A fragment F0 is lost on the wire; P1, P2 and P3 each arrive in packets
// of their own and are acknowledged one packet at a time, while a bulk of
// fragments sent between P1 and P2 is lost too, so the flight at the third
// acknowledgement is F0, the bulk and P3.
TEST_P(LossWindowTest, ALossAtTheThirdLaterAcknowledgementSetsTheWindowFromTheFlight) {
  const LossCase& c = GetParam();
  setDelay(m_delay);
  const uint32_t roundTrip = 2 * m_delay;
  const uint32_t wide = 200000;
  control().setCongestionWindow(wide);
  control().setSlowStartThreshold(wide);
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);

  cutAToB(true);
  writeEmpty(flow, 1);  // F0
  wire->run(0);
  cutAToB(false);
  writeEmpty(flow, 1);  // P1
  wire->run(roundTrip);
  EXPECT_EQ(control().flightSize(), 64u);  // only F0 left, one negative acknowledgement

  // The bulk weighs the case's flight less F0 and P3: empty fragments of 64
  // and, for a remainder, one fragment of 64 plus the remainder first.
  const uint32_t bulk = c.flight - 2 * 64;
  int32_t empties = int32_t(bulk / 64);
  cutAToB(true);
  if (const uint32_t remainder = bulk % 64) {
    const Bytes odd(32 + remainder - firstChunkHeader(flow), 0x0D);
    ASSERT_TRUE(flow->write(odd.data(), uint32_t(odd.size())));
    --empties;
  }
  writeEmpty(flow, empties);
  wire->run(0);
  ASSERT_EQ(control().flightSize(), c.flight - 64);
  cutAToB(false);
  writeEmpty(flow, 1);  // P2
  wire->run(roundTrip);
  // Two later acknowledgements: no loss yet, the window untouched.
  EXPECT_EQ(control().flightSize(), c.flight - 64);
  EXPECT_EQ(control().congestionWindow(), wide);

  writeEmpty(flow, 1);  // P3
  wire->run(roundTrip - 1);
  EXPECT_EQ(control().flightSize(), c.flight);
  const size_t sentBefore = sendTimes(stationA, stationB, 1, 0).size();
  wire->run(1);
  EXPECT_EQ(control().slowStartThreshold(), c.window);
  EXPECT_EQ(control().congestionWindow(), c.window);
  EXPECT_EQ(control().accumulator(), 0u);
  // F0 left the flight as lost and went out again at once, despite the
  // window that the flight now exceeds.
  EXPECT_EQ(control().flightSize(), c.flight - 64);
  EXPECT_EQ(sendTimes(stationA, stationB, 1, 0).size(), sentBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Flights, LossWindowTest,
                         testing::Values(LossCase{67200, 33600},  // halved
                                         LossCase{67201, 58800},  // seven eighths
                                         LossCase{4000, 3072}));  // the floor

TEST_F(TransmissionWireTest, TimeOutsOnACutLinkBackOffAndShrinkTheWindow) {
  setDelay(m_delay);
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);
  TestWire::LinkConditions cut;
  cut.loss = 1;
  wire->setDefaultConditions(cut);
  const Bytes message(1000, 0x33);
  ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size())));
  wire->run(45000);
  // Every time-out hands the fragment back and it goes out again at once.
  const std::vector<uint32_t> times = sendTimes(stationA, stationB, 1000, 0);
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  EXPECT_EQ(gaps, (std::vector<uint32_t>{3000, 4243, 6000, 8485, 10000, 10000}));
  EXPECT_EQ(control().effectiveRto(), 10000u);
  EXPECT_EQ(control().congestionWindow(), TransmissionControl::kTimeoutWindow);
  EXPECT_EQ(control().slowStartThreshold(), TransmissionControl::kInitialThreshold);
  EXPECT_EQ(session->state(), Session::kOpen);

  // The link back: the next retransmission is acknowledged, its echo is the
  // first sample, and the window leaves the time-out's 1,024 bytes.
  setDelay(m_delay);
  wire->run(10000);
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_EQ(control().flightSize(), 0u);
  EXPECT_TRUE(control().rttMeasured());
  EXPECT_GE(control().congestionWindow(), TransmissionControl::kMinimumWindow);
  EXPECT_LT(control().effectiveRto(), 10000u);
}

TEST_F(TransmissionWireTest, ADelayedAcknowledgementGrowsTheWindowByAvoidanceSteps) {
  SendFlow* flow = openKnownFlow();
  ASSERT_NE(flow, nullptr);
  control().setSlowStartThreshold(TransmissionControl::kMinimumWindow);
  // M1 weighs 500 and arrives alone; the fragments after it are lost, so
  // the flight before B's acknowledgement holds the whole window.
  const Bytes first(500 - 32 - firstChunkHeader(flow), 0x11);
  const uint32_t sent = wire->now();
  ASSERT_TRUE(flow->write(first.data(), uint32_t(first.size())));
  wire->run(0);
  ASSERT_EQ(control().flightSize(), 500u);
  cutAToB(true);
  writeEmpty(flow, 45);
  wire->run(0);
  ASSERT_EQ(control().flightSize(), 500u + 45 * 64);

  // A single packet with user data is acknowledged 200 ms after it came.
  const uint32_t acknowledged = sent + m_delay + kAcknowledgementDelay;
  wire->run(acknowledged + m_delay - 1 - wire->now());
  EXPECT_EQ(control().congestionWindow(), TransmissionControl::kMinimumWindow);
  wire->run(1);
  EXPECT_EQ(sendTimes(stationB, stationA, 1, sent), std::vector<uint32_t>{acknowledged});
  // Step 3072 / 16 = 192: 500 bytes are two steps of 48 and 116 left over.
  EXPECT_EQ(control().congestionWindow(), TransmissionControl::kMinimumWindow + 96);
  EXPECT_EQ(control().accumulator(), 116u);
  EXPECT_EQ(control().flightSize(), 45u * 64);
}

TEST_F(TransmissionWireTest, OnePacketWithDataIsAcknowledgedAbout200MillisecondsLaterTwoAtOnce) {
  SendFlow* flow = openKnownFlow();
  ASSERT_NE(flow, nullptr);
  const struct {
    uint32_t length;  // 2,000 bytes go out as two packets in a row
    uint32_t acknowledgementDelay;
  } cases[] = {{100, kAcknowledgementDelay}, {2000, 0}, {1, kAcknowledgementDelay}};
  for (const auto& c : cases) {
    const Bytes message(c.length, 0x21);
    const uint32_t sent = wire->now();
    ASSERT_TRUE(flow->write(message.data(), c.length));
    wire->run(1000);
    EXPECT_EQ(sendTimes(stationB, stationA, 1, sent),
              std::vector<uint32_t>{sent + m_delay + c.acknowledgementDelay})
        << c.length;
    EXPECT_EQ(control().flightSize(), 0u);
  }
}

class SeededTransferTest : public TransmissionWireTest, public testing::WithParamInterface<uint32_t> {
 protected:
  SeededTransferTest() { wireSeed = GetParam(); }
};

// Whole transfers under seeded loss and reordering, the sender's controller
// checked every millisecond: the window is 1,024 only after a time-out and
// never below the floor otherwise, the time-out keeps its bounds, at most
// six data packets go out between acknowledgements, the flight is the sum
// of the flow's fragments in flight, none of which has three negative
// acknowledgements, and losses were found and repaired.
TEST_P(SeededTransferTest, UnderLossAndReorderingTheControllerKeepsItsBounds) {
  TestWire::LinkConditions rough;
  rough.loss = 0.05;
  rough.reordering = 0.2;
  rough.delay = 10;
  rough.jitter = 5;
  wire->setDefaultConditions(rough);
  b->user.capacity = 1 << 20;
  SendFlow* flow = openFlow();
  ASSERT_NE(flow, nullptr);
  Bytes message(256 << 10);
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 7 + (i >> 11));
  ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size())));
  bool lostByAcknowledgements = false;
  bool resent = false;
  for (uint32_t step = 0; step < 120000 && b->user.messages.empty(); ++step) {
    wire->run(1);
    const TransmissionControl& c = control();
    const uint32_t window = c.congestionWindow();
    ASSERT_TRUE(window == TransmissionControl::kTimeoutWindow ||
                window >= TransmissionControl::kMinimumWindow)
        << window;
    ASSERT_GE(c.slowStartThreshold(), TransmissionControl::kMinimumWindow);
    ASSERT_GE(c.effectiveRto(), TransmissionControl::kMinimumRto);
    ASSERT_LE(c.effectiveRto(), std::max(c.measuredRto(), TransmissionControl::kMaximumBackoffRto));
    ASSERT_LE(c.packetsSinceAck(), TransmissionControl::kMaxPacketsWithoutAck + 1);
    lostByAcknowledgements |= c.slowStartThreshold() < TransmissionControl::kInitialThreshold;
    uint32_t flight = 0;
    const RTMFPUtil::List& queue = flow->queue();
    for (int32_t index = queue.next(0); index > 0; index = queue.next(index)) {
      const auto* fragment = static_cast<const SendData*>(queue.objectAt(index));
      resent |= fragment->transmissions > 1;
      if (!fragment->inFlight()) continue;
      flight += uint32_t(fragment->weight);
      ASSERT_LT(fragment->negativeAcknowledgements, 3);  // the third takes it out
    }
    ASSERT_EQ(flight, c.flightSize());
  }
  ASSERT_EQ(b->user.messages.size(), 1u);
  EXPECT_TRUE(b->user.messages[0].bytes == message);
  EXPECT_TRUE(lostByAcknowledgements);
  EXPECT_TRUE(resent);
  EXPECT_TRUE(control().rttMeasured());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededTransferTest, testing::Values(280u, 281u, 282u, 283u));

}  // namespace
}  // namespace RTMFP::test
