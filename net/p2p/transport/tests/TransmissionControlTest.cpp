// The transmission controller's arithmetic on the worked numbers: the first
// echo's time-out, halving against seven eighths at the 67,200-byte line,
// the 3,072-byte floor, a time-out's 1,024 bytes and its back-off,
// congestion avoidance's steps and remainder, and loss only at the third
// later acknowledgement.
#include "net/p2p/transport/TransmissionControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFP::test {
namespace {

// Drives a TransmissionControl directly, with times, flight sizes and acknowledged serials passed
// in as plain numbers, so each result can be worked out by hand. Fragments of a chosen serial and
// weight make up the flight, and a fragment declared lost writes its serial into the fixture's
// list. For acknowledgements the order matters: the test reads the flight size, removes the
// acknowledged fragments, and only then reports the serial together with the earlier size, because
// the window is computed from the flight as it was before.
class CountedFragment : public InFlightData {
 public:
  CountedFragment(uint64_t serial, int32_t bytes, std::vector<uint64_t>* lost) : m_lost(lost) {
    packetSerial = serial;
    weight = bytes;
  }
  void onLost() override { m_lost->push_back(packetSerial); }

 private:
  std::vector<uint64_t>* m_lost;
};

class TransmissionControlTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    control = std::make_unique<TransmissionControl>();
  }
  // Destroys the controller while the lost list still exists. Left to the members' own
  // destruction, the list, declared last, would go first, although fragments point to it.
  void TearDown() override {
    control.reset();
    UtilTest::TearDown();
  }
  // The controller keeps its own reference, so the creator's is dropped at once. The returned
  // pointer may be used only while the fragment is in flight.
  CountedFragment* addFragment(uint64_t serial, int32_t bytes) {
    auto* fragment = new CountedFragment(serial, bytes, &lost);
    EXPECT_TRUE(control->addToFlight(fragment));
    fragment->release();
    return fragment;
  }

  std::unique_ptr<TransmissionControl> control;
  TransmissionControl::Traffic quiet;
  std::vector<uint64_t> lost;
};

TEST_F(TransmissionControlTest, TheFirstEchoStartsTheEstimateAndOldEchoesGiveNoSample) {
  const uint32_t now = 400000;
  // The echo carries the current time, a round trip of 0 ms. The estimate starts at 1, which gives
  // a time-out of 1 + 4 * 0 + 1 = 2, and the effective value is then raised to the floor of 250.
  control->updateTimestamps(now, kFlagTimestamp | kFlagTimestampEcho, 77, timestampOf(now));
  EXPECT_EQ(control->smoothedRtt(), 1u);
  EXPECT_EQ(control->rttVariance(), 0u);
  EXPECT_EQ(control->measuredRto(), 2u);
  EXPECT_EQ(control->effectiveRto(), 250u);
  EXPECT_EQ(control->peerTimestamp(), 77);

  // A sample of 400 ms: variance (0 + 399) / 4, smoothed (7 + 400) / 8.
  control->updateTimestamps(now + 1000, kFlagTimestampEcho, 0, timestampOf(now + 600));
  // Integer division drops the fractions: 407 / 8 is 50 and 399 / 4 is 99, so the time-out below
  // is 50 + 396 + 1 = 447.
  EXPECT_EQ(control->smoothedRtt(), 50u);
  EXPECT_EQ(control->rttVariance(), 99u);
  EXPECT_EQ(control->measuredRto(), 50u + 4 * 99 + 1);

  // The same echo again is no sample; one 32,767 units old is none either.
  const uint32_t rto = control->measuredRto();
  // Taken as a sample, this repeated echo would measure 8400 ms and raise the time-out far above
  // 447.
  control->updateTimestamps(now + 9000, kFlagTimestampEcho, 0, timestampOf(now + 600));
  control->updateTimestamps(now + 9000, kFlagTimestampEcho, 0, uint16_t(timestampOf(now + 9000) - 32767));
  EXPECT_EQ(control->measuredRto(), rto);
}

TEST_F(TransmissionControlTest, ALossSetsThresholdAndWindowFromTheFlight) {
  const struct {
    uint32_t flight;
    bool timeCritical;
    uint32_t window;
  } cases[] = {
      {67200, false, 33600}, {67201, false, 58800}, {4000, false, 3072},
      {40000, true, 35000},  {0, false, 3072},
  };
  for (const auto& c : cases) {
    TransmissionControl fresh;
    TransmissionControl::Traffic traffic;
    traffic.sendingTimeCritical = c.timeCritical;
    // The flight is passed as a number and nothing is really in flight; the second argument
    // reports the loss.
    fresh.updateCongestionWindow(c.flight, true, traffic);
    EXPECT_EQ(fresh.slowStartThreshold(), c.window) << c.flight;
    EXPECT_EQ(fresh.congestionWindow(), c.window) << c.flight;
    EXPECT_EQ(fresh.accumulator(), 0u);
  }
}

TEST_F(TransmissionControlTest, TimeOutsShrinkTheWindowAndBackOffTheTimeOut) {
  addFragment(1, 500);
  addFragment(2, 700);
  control->setCongestionWindow(8000);
  control->onRetransmitTimeout();
  EXPECT_EQ(control->congestionWindow(), 1024u);
  // A time-out does not bring the threshold down as an acknowledged loss does; it stays far above
  // the new window.
  EXPECT_EQ(control->slowStartThreshold(), 0x3FFFFFFFu);
  EXPECT_EQ(lost, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(control->flightSize(), 0u);

  // Each time-out multiplies the value by about 1.414: 4243 becomes 6000, then 8485, and the next
  // step, about 12000, is capped at 10000. The first time-out above has already raised it to 4243.
  const uint32_t backOff[] = {6000, 8485, 10000, 10000};
  EXPECT_EQ(control->effectiveRto(), 4243u);
  for (const uint32_t expected : backOff) {
    control->onRetransmitTimeout();
    EXPECT_EQ(control->effectiveRto(), expected);
  }
  // Nothing in flight: the floor.
  EXPECT_EQ(control->congestionWindow(), 3072u);
}

TEST_F(TransmissionControlTest, WindowGrowthBySlowStartAndAvoidanceSteps) {
  const struct {
    uint32_t window;
    uint32_t threshold;
    bool mayGrowQuickly;
    uint32_t acknowledged;
    uint32_t grownWindow;
    uint32_t remainder;
  } cases[] = {
      {3072, 3072, true, 500, 3168, 116},    // avoidance: two steps of 48
      {3072, 90000, true, 500, 3572, 0},     // slow start
      {3072, 90000, true, 4000, 4572, 0},    // slow start, at most 1500
      {3072, 90000, false, 500, 3104, 116},  // time-critical traffic: 16 a step
  };
  for (const auto& c : cases) {
    TransmissionControl fresh;
    fresh.setCongestionWindow(c.window);
    fresh.setSlowStartThreshold(c.threshold);
    // What stays in flight after the acknowledgement.
    auto* remaining = new CountedFragment(1, int32_t(c.window), &lost);
    fresh.addToFlight(remaining);
    remaining->release();
    TransmissionControl::Traffic traffic;
    traffic.mayGrowQuickly = c.mayGrowQuickly;
    // The acknowledged bytes are the flight before minus what remains: 3572 - 3072 = 500 in the
    // first case. The flight before also has to fill the window, or nothing would grow.
    fresh.updateCongestionWindow(c.window + c.acknowledged, false, traffic);
    EXPECT_EQ(fresh.congestionWindow(), c.grownWindow) << c.acknowledged;
    EXPECT_EQ(fresh.accumulator(), c.remainder) << c.acknowledged;
  }
  // A flight below the window was not the limit: nothing grows.
  TransmissionControl fresh;
  fresh.updateCongestionWindow(1000, false, quiet);
  EXPECT_EQ(fresh.congestionWindow(), 3072u);
}

TEST_F(TransmissionControlTest, AFragmentIsLostAtTheThirdLaterAcknowledgementOnly) {
  // What counts against serial 5 is the number of acknowledging packets, not of fragments
  // acknowledged: one packet covering 6, 7 and 8 counts once, while three packets in turn reach
  // the limit.
  for (const bool oneAcknowledgingAll : {true, false}) {
    control = std::make_unique<TransmissionControl>();
    lost.clear();
    addFragment(5, 1000);
    CountedFragment* later[3] = {addFragment(6, 1000), addFragment(7, 1000), addFragment(8, 1000)};
    if (oneAcknowledgingAll) {
      const uint32_t before = control->flightSize();
      for (CountedFragment* fragment : later) control->removeFromFlight(fragment);
      EXPECT_FALSE(control->afterAcknowledgements(8, before, quiet));
      EXPECT_TRUE(lost.empty());
      continue;
    }
    // Serials 6, 7 and 8 acknowledged by three packets in turn; the flows
    // take the acknowledged fragments out first.
    for (int32_t i = 0; i < 3; ++i) {
      const uint32_t before = control->flightSize();
      control->removeFromFlight(later[i]);
      EXPECT_EQ(control->afterAcknowledgements(6 + uint64_t(i), before, quiet), i == 2) << i;
    }
    EXPECT_EQ(lost, std::vector<uint64_t>{5});
    EXPECT_TRUE(control->lossFlag());
    EXPECT_EQ(control->flightSize(), 0u);
    // The flight before the third acknowledgement was 2000 bytes, serials 5 and 8; its half, 1000,
    // is below the floor.
    EXPECT_EQ(control->congestionWindow(), 3072u);
  }
}

TEST_F(TransmissionControlTest, AtMostSixDataPacketsGoOutBetweenAcknowledgements) {
  int32_t sent = 0;
  // The flight is empty, so it is the packet count and not the window that ends the loop; the
  // bound of 100 stops it if the count never does.
  while (control->maySendData() && sent < 100) {
    control->noteDataPacketSent();
    ++sent;
  }
  EXPECT_EQ(sent, 6);
  EXPECT_EQ(control->packetSerial(), 7u);
  control->noteAcknowledgementsReceived();
  EXPECT_TRUE(control->maySendData());
}

}  // namespace
}  // namespace RTMFP::test
