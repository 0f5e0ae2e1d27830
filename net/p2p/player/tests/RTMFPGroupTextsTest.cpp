// The group operations' texts both ways, the send results, and the
// multicast properties' conversions with their clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/p2p/player/RTMFPGroupTexts.h"
#include "net/p2p/player/RTMFPMulticastProperties.h"

namespace net {
namespace {

// Pins two pure conversions with fixed tables: between group option texts and their integer
// values, and between script numbers and the unsigned 32-bit values stored for multicast
// properties. Text lookups match exactly and give nullopt for an unlisted text, while value
// lookups return the caller's fallback for an unlisted number. The property rows go through both
// directions, so each expected read-back is the number after clamping and truncation, not the one
// first set. No interface, socket or thread is involved.
TEST(RTMFPGroupTextsTest, TextsAndValuesBothWays) {
  EXPECT_EQ(rtmfpGroupValue(kRTMFPRoutingModes, "nextIncreasing"), 0);
  EXPECT_EQ(rtmfpGroupValue(kRTMFPRoutingModes, "nextDecreasing"), 1);
  EXPECT_EQ(rtmfpGroupValue(kRTMFPRoutingModes, "allNeighbors"), 2);
  EXPECT_EQ(rtmfpGroupValue(kRTMFPRoutingModes, "allneighbors"), std::nullopt) << "exact text";
  EXPECT_EQ(rtmfpGroupValue(kRTMFPReplicationStrategies, "rarestFirst"), 2);
  EXPECT_EQ(rtmfpGroupValue(kRTMFPReplicationStrategies, "randomFirst"), std::nullopt);
  EXPECT_EQ(rtmfpGroupText(kRTMFPReplicationStrategies, 1, "error"), "error");
  EXPECT_EQ(rtmfpGroupText(kRTMFPReplicationStrategies, 0, "error"), "lowestFirst");
  EXPECT_EQ(rtmfpGroupValue(kRTMFPReceiveModes, "nearest"), 1);
  const struct {
    int32_t answer;
    const char* text;
  } results[] = {{0, "sent"}, {1, "sent"}, {-1, "no route"}, {-2, "error"}, {2, "error"}};
  // Both 0 and 1 read as sent, but 2 gives error, so a plain test for non-negative answers would
  // fail here.
  for (const auto& row : results) EXPECT_EQ(rtmfpSendResultText(row.answer), row.text) << row.answer;
}

TEST(RTMFPGroupTextsTest, MulticastPropertiesClampAndReadBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int32_t selector;
    double set;
    uint32_t stored;
    double read;
  } rows[] = {
      {kMulticastWindowDuration, -3, 0, 0},
      {kMulticastWindowDuration, 2.5, 2500, 2.5},
      {kMulticastFetchPeriod, 5e6, 4294967295u, 4294967.295},
      {kMulticastRelayMarginDuration, nan, 0, 0},
      {kMulticastPushNeighborLimit, 4.9, 4, 4},
      {kMulticastPushNeighborLimit, -1, 0, 0},
      {kMulticastPushNeighborLimit, 1e12, 4294967295u, 4294967295.0},
      {kMulticastAvailabilitySendToAll, 0.5, 1, 1},
      {kMulticastAvailabilitySendToAll, 0, 0, 0},
      {6, 3, 0, 0},
  };
  // Durations are scaled by 1000: 2.5 is stored as 2500 and reads back as 2.5. Setting 5e6 would
  // need 5000000000, so it stops at 4294967295 and reads back as 4294967.295. The neighbour limit
  // is unscaled and drops its fraction.
  for (const auto& row : rows) {
    const uint32_t stored = rtmfpMulticastStoredValue(row.selector, row.set);
    EXPECT_EQ(stored, row.stored) << row.selector << " " << row.set;
    EXPECT_DOUBLE_EQ(rtmfpMulticastScriptValue(row.selector, stored), row.read)
        << row.selector << " " << row.set;
  }
}

}  // namespace
}  // namespace net
