// The send flow on an open session: fragment sizes with and without
// options, the empty message, closing before and after a send, a flow ID
// freed at once, zero-window probes, bitmap and range acknowledgements, an
// expired message abandoned whole, and an invalid acknowledgement.
#include "net/p2p/transport/SendFlow.h"

#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/tests/FlowFixture.h"

namespace RTMFP::test {
namespace {

// Each test reads the send queue through queued(), so one comparison covers fragment order,
// numbering, flags and size.
class SendFlowTest : public FlowWireTest {
 protected:
  // The queued fragments as (sequence number, flags, payload length).
  static std::vector<std::tuple<uint64_t, uint8_t, uint32_t>> queued(const SendFlow* flow) {
    std::vector<std::tuple<uint64_t, uint8_t, uint32_t>> out;
    const auto& queue = flow->queue();
    // Index 0 stands for the list itself: next(0) yields the first fragment, and the walk ends
    // once next() no longer returns a positive index.
    for (int32_t index = queue.next(0); index > 0; index = queue.next(index)) {
      auto* fragment = static_cast<const SendData*>(queue.objectAt(index));
      out.emplace_back(fragment->sequenceNumber, fragment->flags, fragment->payload.length());
    }
    return out;
  }
};

TEST_F(SendFlowTest, MessagesAreCutIntoFragments) {
  struct Case {
    const char* name;
    uint32_t options;
    uint32_t length;
    std::vector<std::tuple<uint64_t, uint8_t, uint32_t>> expected;
  };
  // The flags place a fragment in its message: 0x00 whole, 0x10 first, 0x30 middle, 0x20 last. Ten
  // bytes of options lower the limit by 11, from 1164 to 1153, so 1154 bytes spill one byte into a
  // second fragment.
  const Case cases[] = {
      {"1164 bytes are one whole fragment", 0, 1164, {{1, 0x00, 1164}}},
      {"1165 bytes are two", 0, 1165, {{1, 0x10, 1164}, {2, 0x20, 1}}},
      {"three fragments", 0, 2 * 1164 + 5, {{1, 0x10, 1164}, {2, 0x30, 1164}, {3, 0x20, 5}}},
      {"10 bytes of options leave 1153", 10, 1154, {{1, 0x10, 1153}, {2, 0x20, 1}}},
      {"an empty message is one empty fragment", 0, 0, {{1, 0x00, 0}}},
  };
  const Bytes message(3000, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendFlow* flow = openPlainFlow();
    ASSERT_NE(flow, nullptr);
    if (c.options) {
      // For options = 10 the value is 7 bytes, and 1 + 2 + 7 gives 10 again. A nonzero options
      // below 3 would wrap this unsigned subtraction.
      const Bytes value(c.options - 3, 1);  // a length byte and two type bytes
      ASSERT_TRUE(flow->addOption(9000, value.data(), uint32_t(value.size())));
      ASSERT_EQ(flow->options()->length(), c.options);
    }
    ASSERT_TRUE(flow->write(message.data(), c.length));
    EXPECT_EQ(queued(flow), c.expected);
    EXPECT_EQ(flow->queuedBytes(), c.length);
    // This holds for the empty message too, since its empty fragment counts as queued.
    EXPECT_FALSE(flow->addOption(9000, "x", 1));  // data was queued
    flow->close();
  }
}

TEST_F(SendFlowTest, WritesNeedAnOpenSessionAndBytes) {
  SendFlow* flow = openPlainFlow();
  ASSERT_NE(flow, nullptr);
  // A null pointer with a nonzero length is refused and leaves no fragment behind.
  EXPECT_FALSE(flow->write(nullptr, 4));
  EXPECT_TRUE(flow->queue().count() == 0);
  auto* unbound = new SendFlow(a->instance, nullptr, nullptr, nullptr, 0x20000, 0);
  EXPECT_FALSE(unbound->write(reinterpret_cast<const uint8_t*>("abc"), 3));
  unbound->release();
}

TEST_F(SendFlowTest, ClosingMarksTheLastFragmentOrQueuesAFinalMarker) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  SendFlow* before = openPlainFlow();
  before->write(bytes, 4);
  before->close();
  EXPECT_EQ(queued(before), (std::vector<std::tuple<uint64_t, uint8_t, uint32_t>>{{1, 0x01, 4}}));

  SendFlow* after = openFlow();
  after->write(bytes, 4);
  TestWire::LinkConditions silent;
  silent.loss = 1.0;
  // Only B's replies to A are dropped, so the fragment reaches B but stays queued at A. Were it
  // acknowledged before close(), the queue would not hold the two fragments expected below.
  wire->setLink(stationB, stationA, silent);
  wire->run(5);  // sent, not yet acknowledged
  after->close();
  wire->setLink(stationB, stationA, TestWire::LinkConditions{});
  const auto fragments = queued(after);
  ASSERT_EQ(fragments.size(), 2u);
  // The sent fragment can no longer carry the final flag 0x01, so close() queues an empty one
  // under the next number, with 0x02 set as well.
  EXPECT_EQ(fragments[1], std::make_tuple(uint64_t(2), uint8_t(0x03), 0u));
  wire->run(2000);
  EXPECT_TRUE(after->isFinished());
  EXPECT_EQ(after->queue().count(), 0);
}

TEST_F(SendFlowTest, AnUnusedFlowIdIsFreedAtOnce) {
  SessionFlowTable* flows = session->flowTable();
  const int32_t before = flows->sendFlowCount();
  SendFlow* flow = openPlainFlow();
  const uint32_t id = flow->flowId();
  EXPECT_EQ(flows->sendFlow(id), flow);
  flow->close();
  // The wire is not run between close() and this check: with nothing ever written, there is
  // nothing to wait for.
  EXPECT_EQ(flows->sendFlowCount(), before);
  EXPECT_EQ(flows->sendFlow(id), nullptr);
}

TEST_F(SendFlowTest, AcknowledgementsByBitmapAndRanges) {
  struct Case {
    const char* name;
    uint8_t chunkType;
    Bytes rest;
    std::vector<uint64_t> remaining;
  };
  // Everything up to 10 is acknowledged and 11 is implied missing, so the bitmap starts at 12:
  // 0x05 has bits 0 and 2 set, giving 12 and 14. Range values are stored one less than their
  // count: (0, 2) means one missing, 11, then three received, 12 to 14. The lone 0x80 announces a
  // further byte that never comes.
  const Case cases[] = {
      {"bitmap 0x05 acknowledges 12 and 14", kChunkAckBitmap, {0x05}, {11, 13, 15}},
      {"range pair (0, 2) acknowledges 12 to 14", kChunkAckRanges, {0, 2}, {11, 15}},
      {"a huge range stops at what was sent", kChunkAckRanges, {0, 0xFF, 0xFF, 0xFF, 0x7F}, {11}},
      {"a malformed range ends the walk", kChunkAckRanges, {0x80}, {11, 12, 13, 14, 15}},
  };
  const uint8_t byte = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendFlow* flow = openPlainFlow();
    for (int i = 0; i < 15; ++i) flow->write(&byte, 1);
    uint64_t highest = 0;
    // The call succeeds even for the malformed range, because the cumulative part up to 10 still
    // counts.
    ASSERT_TRUE(
        flow->onAcknowledgement(c.chunkType, 0x10000, 10, c.rest.data(), uint32_t(c.rest.size()), &highest));
    std::vector<uint64_t> remaining;
    for (const auto& [sequence, flags, length] : queued(flow)) remaining.push_back(sequence);
    EXPECT_EQ(remaining, c.remaining);
    // Fragments acknowledged beyond the gap at 11 do not move this number.
    EXPECT_EQ(flow->forwardSequenceNumber(), 10u);
    flow->close();
  }
}

TEST_F(SendFlowTest, AnAcknowledgementOfWhatWasNeverSentIsRefused) {
  SendFlow* flow = openPlainFlow();
  const uint8_t byte = 1;
  flow->write(&byte, 1);
  uint64_t highest = 0;
  // Only number 1 exists, so acknowledging up to 2 must fail and leave the fragment queued.
  EXPECT_FALSE(flow->onAcknowledgement(kChunkAckRanges, 1024, 2, nullptr, 0, &highest));
  EXPECT_EQ(flow->queue().count(), 1);
}

TEST_F(SendFlowTest, AZeroBufferStartsProbesThatBackOff) {
  SendFlow* flow = openFlow();
  const uint8_t byte = 1;
  flow->write(&byte, 1);
  flow->write(&byte, 1);
  wire->run(1000);
  ASSERT_EQ(flow->queue().count(), 0);
  // The peer's answers to the probes would open the window again.
  TestWire::LinkConditions silent;
  silent.loss = 1.0;
  wire->setLink(stationB, stationA, silent);
  flow->write(&byte, 1);
  uint64_t highest = 0;
  // This repeats the cumulative number 2 and changes only the buffer, to zero, before the wire
  // runs again, so the third byte stays held back.
  ASSERT_TRUE(flow->onAcknowledgement(kChunkAckRanges, 0, 2, nullptr, 0, &highest));
  EXPECT_EQ(flow->peerBufferAvailable(), 0u);
  const uint32_t rto = session->control().effectiveRto();
  std::vector<uint32_t> intervals;
  // Steps of 100 are finer than the shortest interval, 1000, so no interval is skipped. Starting
  // from 1000, the series 1000, 1414, 1999, 2826 and so on reaches 60000 as its 13th value, within
  // the limit of 14.
  for (int step = 0; step < 4000 && intervals.size() < 14; ++step) {
    wire->run(100);
    const uint32_t interval = flow->probeInterval();
    if (interval && (intervals.empty() || intervals.back() != interval)) intervals.push_back(interval);
    if (!intervals.empty() && intervals.back() == 60000u) break;
  }
  ASSERT_GE(intervals.size(), 3u);
  EXPECT_EQ(intervals[0], std::max(1000u, rto));
  uint32_t expected = intervals[0];
  for (size_t i = 1; i < intervals.size(); ++i) {
    // Truncate first, then cap at 60000, then apply the timeout as a floor. Each step grows from
    // the truncated value, so 1414 leads to 1999.
    expected = std::max(std::min(uint32_t(double(expected) * 1.414), 60000u), rto);
    EXPECT_EQ(intervals[i], expected);
  }
  EXPECT_EQ(intervals.back(), 60000u);
  EXPECT_EQ(flow->queue().count(), 1);  // nothing went out but probes
  // The same cumulative number with a nonzero buffer is enough to end probing.
  ASSERT_TRUE(flow->onAcknowledgement(kChunkAckRanges, 4096, 2, nullptr, 0, &highest));
  EXPECT_FALSE(flow->isProbing());
}

TEST_F(SendFlowTest, AnExpiredMessageIsAbandonedWhole) {
  SendFlow* flow = openFlow();
  const Bytes message(3 * 1100, 3);  // three fragments beside the metadata
  const int32_t limits[2] = {100000, 50};
  ASSERT_TRUE(flow->write(message.data(), uint32_t(message.size()), limits));
  // The peer hears nothing: the fragments go out once and are lost.
  TestWire::LinkConditions silent;
  silent.loss = 1.0;
  wire->setLink(stationA, stationB, silent);
  wire->run(10000);
  wire->setLink(stationA, stationB, TestWire::LinkConditions{});
  wire->run(10000);
  EXPECT_EQ(flow->queue().count(), 0);
  // All three fragments are passed over although none was acknowledged.
  EXPECT_EQ(flow->forwardSequenceNumber(), 3u);
  EXPECT_TRUE(b->user.messages.empty());
  // Abandoning a message does not close its flow.
  EXPECT_TRUE(a->user.sendClosed.empty());
  EXPECT_EQ(b->user.opened, 1);
}

}  // namespace
}  // namespace RTMFP::test
