// The four control messages and the fragment message: what is written, what
// is read, and what a neighbour's short, empty, huge or stale message does.
#include <gtest/gtest.h>

#include "net/p2p/groups/multicast/tests/MulticastFixture.h"

namespace RTMFP::test {
namespace {

// Checks the multicast messages byte by byte, at two levels. The MulticastCodecTest cases call the
// static encode and decode functions of MulticastNeighbor directly and compare bytes and numbers.
// The ReceiverTest cases hand raw messages to a receiver's neighbours, then look at the
// neighbour's state or at what the wire recorded; wire.sent also holds earlier traffic, so a test
// that inspects it clears it first.
Bytes bytesOf(const RTMFPUtil::Data& data) { return Bytes(data.bytes(), data.bytes() + data.length()); }

// The codec's buffers come from the transport's heap.
class MulticastCodecTest : public RTMFPUtil::test::UtilTest {};

TEST_F(MulticastCodecTest, AvailabilityMessages) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, uint64_t>> have;
    uint64_t lowMark;
    Bytes message;
  };
  // After the type byte 0x22 comes the highest number H, then a map in which bit i, lowest bit
  // first, names H - 1 - i. H itself has no bit. For the gap case H is 5 and 0x0c sets bits 2 and
  // 3, which name 2 and 1.
  const Case cases[] = {
      {"nothing held", {}, 0, {0x22}},
      {"one number", {{1, 1}}, 0, {0x22, 0x01}},
      {"a run below the highest", {{1, 5}}, 0, {0x22, 0x05, 0x0f}},
      {"a gap", {{1, 2}, {5, 5}}, 0, {0x22, 0x05, 0x0c}},
      {"the low mark leaves numbers out", {{1, 5}}, 3, {0x22, 0x05, 0x01}},
      {"the low mark covers everything", {{1, 5}}, 5, {0x22}},
  };
  for (const Case& c : cases) {
    RTMFPUtil::IndexSet have;
    for (auto [first, last] : c.have) have.addRange(first, last);
    RTMFPUtil::Data message;
    ASSERT_TRUE(MulticastNeighbor::encodeAvailability(have, c.lowMark, &message)) << c.what;
    EXPECT_EQ(bytesOf(message), c.message) << c.what;
    // What it names, read back.
    RTMFPUtil::IndexSet read;
    // The decoder takes what follows the type byte, so for a bare 0x22 it gets length 0 and must
    // still succeed.
    ASSERT_TRUE(MulticastNeighbor::decodeAvailability(message.bytes() + 1, message.length() - 1, &read));
    // The low mark is inclusive: with 3, only 4 and 5 of the numbers 1 to 5 are left.
    if (c.lowMark != 0) have.removeRange(0, c.lowMark);
    EXPECT_EQ(numbersOf(read), numbersOf(have)) << c.what;
  }
}

TEST_F(MulticastCodecTest, AvailabilityCoversAtMostTheSpan) {
  RTMFPUtil::IndexSet have;
  have.addRange(1, 20000);
  RTMFPUtil::Data message;
  ASSERT_TRUE(MulticastNeighbor::encodeAvailability(have, 0, &message));
  // One type byte, three bytes for H (20000 needs 15 bits at 7 bits a byte), then one map bit for
  // each number of the span. With H itself that names one number more than the span.
  EXPECT_EQ(message.length(), 1u + 3u + MulticastNeighbor::kAvailabilitySpan / 8);
  RTMFPUtil::IndexSet read;
  ASSERT_TRUE(MulticastNeighbor::decodeAvailability(message.bytes() + 1, message.length() - 1, &read));
  EXPECT_EQ(read.firstIndex(), 20000u - MulticastNeighbor::kAvailabilitySpan);
  EXPECT_EQ(read.lastIndex(), 20000u);
  // A huge map from a neighbour names no more than the span either.
  Bytes huge = {0x81, 0x80, 0x80, 0x00};  // H = 2^21
  // The map has 800000 bits, all for numbers above 0, so only the span limits the result. The set
  // still holds the previous reading, and the exact count shows that decoding replaces it.
  huge.resize(huge.size() + 100000, 0xff);
  ASSERT_TRUE(MulticastNeighbor::decodeAvailability(huge.data(), uint32_t(huge.size()), &read));
  EXPECT_EQ(read.indexCount(), MulticastNeighbor::kAvailabilitySpan + 1);
}

TEST_F(MulticastCodecTest, AvailabilityReadsOfOddMessages) {
  struct Case {
    const char* what;
    Bytes rest;  // after the type byte
    bool valid;
    std::vector<uint64_t> numbers;
  };
  // Map bits that would reach down to 0 or below are ignored: with H = 3, bit 0 names 2, bit 1
  // names 1, and the rest of 0xff counts for nothing.
  const Case cases[] = {
      {"H = 1 with any map adds only 1", {0x01, 0xff, 0xff}, true, {1}},
      {"H = 3 uses two bits", {0x03, 0xff}, true, {1, 2, 3}},
      {"empty: nothing", {}, true, {}},
      {"H = 0: nothing", {0x00, 0xff}, true, {}},
      {"a truncated H", {0x81}, false, {}},
  };
  for (const Case& c : cases) {
    RTMFPUtil::IndexSet read;
    // A number left over from before; a valid message must clear it, even one that names nothing.
    read.addIndex(99);
    EXPECT_EQ(MulticastNeighbor::decodeAvailability(c.rest.data(), uint32_t(c.rest.size()), &read), c.valid)
        << c.what;
    if (c.valid) {
      EXPECT_EQ(numbersOf(read), c.numbers) << c.what;
    }
  }
}

TEST_F(MulticastCodecTest, FragmentMessages) {
  struct Case {
    const char* what;
    Bytes message;
    bool valid;
    uint8_t flags;
    uint64_t index;
    uint32_t remaining;
    uint32_t length;
  };
  // Layout: flags, index, a remaining count present only when flag 0x10 is set, then the payload,
  // which may be empty. Index and count take 7 bits a byte, high bit meaning more follows: 0x81
  // 0x00 is 128, and the refused count 0x82 0x80 0x00 is 32768.
  const Case cases[] = {
      {"first of three", {0x30, 0x07, 0x02, 'a', 'b'}, true, 0x30, 7, 2, 2},
      {"last, no remaining field", {0x00, 0x09, 'c'}, true, 0x00, 9, 0, 1},
      {"end of stream, empty", {0x21, 0x0a}, true, 0x21, 10, 0, 0},
      {"a two-byte index", {0x20, 0x81, 0x00}, true, 0x20, 128, 0, 0},
      {"empty", {}, false, 0, 0, 0, 0},
      {"flags only", {0x20}, false, 0, 0, 0, 0},
      {"a truncated index", {0x20, 0x81}, false, 0, 0, 0, 0},
      {"a missing remaining field", {0x30, 0x07}, false, 0, 0, 0, 0},
      {"a remaining count past the window's reach", {0x30, 0x07, 0x82, 0x80, 0x00}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MulticastNeighbor::Fragment fragment;
    ASSERT_EQ(MulticastNeighbor::decodeFragment(c.message.data(), uint32_t(c.message.size()), &fragment),
              c.valid)
        << c.what;
    // The fields mean nothing after a refused message, so the zeros in those rows are not
    // compared.
    if (!c.valid) continue;
    EXPECT_EQ(fragment.flags, c.flags) << c.what;
    EXPECT_EQ(fragment.index, c.index) << c.what;
    EXPECT_EQ(fragment.remaining, c.remaining) << c.what;
    EXPECT_EQ(fragment.length, c.length) << c.what;
  }
}

TEST_F(ReceiverTest, AvailabilityFillsTheNeighboursSet) {
  control(2, {0x22, 0x01, 0xff});
  EXPECT_EQ(numbersOf(neighborOf(2)->available()), (std::vector<uint64_t>{1}));
  control(2, {0x22, 0x05, 0x0f});
  EXPECT_EQ(numbersOf(neighborOf(2)->available()), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  control(2, {0x22});
  EXPECT_TRUE(neighborOf(2)->available().isEmpty()) << "the type byte alone empties the set";
  control(2, {0x22, 0x81});
  EXPECT_TRUE(neighborOf(2)->available().isEmpty()) << "a malformed message changes nothing";
  // An empty message and one of type 0x77 only have to return; nothing is compared afterwards.
  control(2, {});
  control(2, {0x77, 0x01});
}

TEST_F(ReceiverTest, PushRequestsSetTheWantedPartitions) {
  control(2, {0x22, 0x05, 0x0f});
  // Three bytes: 24 partitions; bits 1 and 17.
  control(3, {0x23, 0x02, 0x00, 0x02});
  MulticastNeighbor* asker = neighborOf(3);
  EXPECT_EQ(asker->wantedPartitions().bitCount(), 24u);
  EXPECT_TRUE(asker->wants(1));
  // wants() takes a fragment number and reduces it by the partition count: 25 modulo 24 is 1, a
  // wanted partition.
  EXPECT_TRUE(asker->wants(25));
  EXPECT_TRUE(asker->wants(17));
  EXPECT_FALSE(asker->wants(2));
  EXPECT_FALSE(neighborOf(4)->wants(1)) << "without a push request nothing is pushed";
  // One byte more than the limit after the type byte; the earlier 24-partition request stays in
  // force.
  control(3, Bytes(1 + MulticastNeighbor::kMaxPartitionBytes + 1, 0xff));
  EXPECT_EQ(asker->wantedPartitions().bitCount(), 24u) << "a huge push request is not read";
  // The low mark: nothing at or before it is pushed or advertised.
  control(3, {0x2a, 0x19});
  EXPECT_EQ(asker->lowMark(), 25u);
  EXPECT_FALSE(asker->wants(17));
  EXPECT_FALSE(asker->wants(1));
}

TEST_F(ReceiverTest, FetchRequestsAnswerOnlyWhatIsHeld) {
  // The first availability places the cursor at its highest number (1).
  control(2, {0x22, 0x01});
  // Sent first, this message would place the cursor at 5, past the fragment 3 that is delivered
  // next.
  control(2, {0x22, 0x05, 0x0f});
  fragment(2, {0x20, 0x03, 'x'});
  wire.sent.clear();
  control(4, {0x2b, 0x04});  // known, not held
  control(4, {0x2b, 0x63});  // unknown
  control(4, {0x2b});        // short
  EXPECT_TRUE(sentData().empty());
  control(4, {0x2b, 0x03});
  ASSERT_EQ(sentData().size(), 1u);
  // The answer repeats the fragment message as it was received, flags included.
  EXPECT_EQ(sentData()[0], (Bytes{0x20, 0x03, 'x'}));
  EXPECT_EQ(receiver->counter(MulticastStream::kFragmentsRequestedByPeers), 1u);
  // Counts the payload, here the single 'x', and not the three bytes of the message; the
  // unanswered requests add nothing.
  EXPECT_EQ(receiver->counter(MulticastStream::kBytesRequestedByPeers), 1u);
}

TEST_F(ReceiverTest, PartitionRequestsAndCancellations) {
  MulticastNeighbor* pusher = neighborOf(2);
  wire.sent.clear();
  // The arguments are fragment numbers, reduced here modulo 8: 10 falls in partition 2 and 13 in
  // partition 5.
  EXPECT_TRUE(pusher->requestPartition(10));
  EXPECT_FALSE(pusher->requestPartition(2)) << "partition 2 is asked already";
  EXPECT_TRUE(pusher->requestPartition(5));
  EXPECT_FALSE(pusher->cancelPartition(4));
  EXPECT_TRUE(pusher->cancelPartition(13));
  // Five calls but three messages: a call that changes nothing returns false and sends nothing.
  // Each message carries the whole new mask, not the change: bit 2 (0x04), bits 2 and 5 (0x24),
  // then bit 2 again once 5 is cancelled.
  ASSERT_EQ(wire.sent.size(), 3u);
  EXPECT_EQ(wire.sent[0].bytes, (Bytes{0x23, 0x04}));
  EXPECT_EQ(wire.sent[1].bytes, (Bytes{0x23, 0x24}));
  EXPECT_EQ(wire.sent[2].bytes, (Bytes{0x23, 0x04}));
}

}  // namespace
}  // namespace RTMFP::test
