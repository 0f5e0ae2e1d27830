// The chunk writer over an in-memory sink: the client handshake, the
// fairness of the scheduler, header compression, the audio chunk size, the
// control queue, the output window, stream closing, and output that a
// write function taking one byte at a time leaves byte-identical. Chunk
// bytes are decoded back with the chunk reader where whole messages matter.
#include "net/media/rtmp/TCChunkWriter.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "net/media/rtmp/TCChunkReader.h"
#include "net/media/rtmp/tests/ChunkWire.h"

namespace net {
namespace {

using namespace chunktest;

// Drives a chunk writer with queued producers, a settable clock and an in-memory sink, then checks
// the exact bytes or decodes them again. The writer pulls a message from a producer, cuts it into
// chunks for the sink and hands the message back once its last chunk is out. Tests usually run
// handshake first, since no chunk leaves before C2, and it empties the sink so that only chunks
// remain there. Most then advance one writeChunks call at a time with step, which makes the
// scheduler's choices visible.
struct Pulled {
  uint8_t type;
  uint32_t streamId, timestamp;
  Bytes payload;
};

// A producer: the queued messages, or when `endless` a fresh one each pull.
struct Producer {
  std::deque<Pulled> queue;
  bool endless = false;
  uint32_t endlessLength = 10000;

  // Hands the writer a new message that the producer no longer owns. Stream id and timestamp go
  // out through the pointers, not the message; when the queue is empty the result is null and both
  // pointers stay untouched.
  static TCMessage* pull(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
    auto* self = static_cast<Producer*>(context);
    // Refills before the empty check, so an endless producer cannot run dry.
    if (self->endless) self->queue.push_back({kMessageVideo, 1, 0, payloadOf(self->endlessLength, 0)});
    if (self->queue.empty()) return nullptr;
    // A copy, because pop_front destroys the queued element.
    Pulled next = self->queue.front();
    self->queue.pop_front();
    auto* message = new TCMessage(int32_t(next.payload.size()));
    message->setType(next.type);
    message->appendPayload(next.payload.data(), int32_t(next.payload.size()));
    *streamId = next.streamId;
    *timestamp = next.timestamp;
    return message;
  }
};

// Reads through the pointer each time, so a test moves time by assigning to its clock variable.
uint32_t fakeClock(void* context) { return *static_cast<uint32_t*>(context); }

class ChunkWriterTest : public ::testing::Test {
 protected:
  uint32_t clock = 5000;
  ByteSink sink;
  TCChunkWriter writer{&ByteSink::write, &sink, &fakeClock, &clock};
  // A deque keeps its elements in place when it grows at the end, so the pullContext pointers
  // handed out by addProducer stay valid. In a vector, a second addProducer could leave the first
  // one dangling.
  std::deque<Producer> producers;

  TCChunkStream* addProducer(uint32_t weight) {
    Producer& producer = producers.emplace_back();
    // Passed on to the writer; the tests do not delete it. The returned pointer serves to inspect
    // the stream or to close it.
    auto* stream = new TCChunkStream;
    stream->pull = &Producer::pull;
    stream->pullContext = &producer;
    writer.addStream(stream, weight, 0);
    return stream;
  }

  // C0 and C1 out, S1 answered, C2 out; the sink emptied.
  void handshake() {
    int32_t progress = 0;
    writer.writeChunks(&progress);
    Bytes s1 = serverHandshake();
    // The + 1 skips the server's version byte, so the pointer is at S1 itself. C2 is built from
    // it, so this event has to come between the two writes.
    writer.handleEvent(kChunkEventS1, s1.data() + 1, 0);
    writer.writeChunks(&progress);
    ASSERT_EQ(sink.bytes.size(), 1u + 2 * 1536);
    sink.bytes.clear();
  }

  // One writeChunks call: the bytes it wrote and the message it returned.
  Bytes step(std::unique_ptr<TCMessage>* returned = nullptr) {
    // Taken before the write so that only the bytes added by this call are returned.
    size_t before = sink.bytes.size();
    int32_t progress = 0;
    std::unique_ptr<TCMessage> message(writer.writeChunks(&progress));
    if (returned) *returned = std::move(message);
    return Bytes(sink.bytes.begin() + before, sink.bytes.end());
  }

  // Writes until nothing more goes out; messages returned are deleted.
  void flush() {
    // With an endless producer this ends only when the output window blocks further writing.
    while (!step().empty()) {
    }
  }

  // The messages the sink's chunks decode to, after a made-up server
  // handshake in front.
  std::vector<Pulled> decode(EventLog* events = nullptr) {
    // The reader wants a server handshake before any chunk. Decoding always starts at the sink's
    // first byte, since later compressed headers depend on earlier ones.
    ByteSource source{serverHandshake()};
    append(source.bytes, sink.bytes);
    EventLog own;
    // A log passed in also receives the three events of the made-up handshake, ahead of those the
    // writer's chunks cause.
    EventLog& log = events ? *events : own;
    TCChunkReader reader(&ByteSource::read, &source, &EventLog::record, &log);
    std::vector<Pulled> got;
    int32_t more = 0;
    while (TCMessage* message = reader.readMessage(&more)) {
      got.push_back({message->type(), message->streamId(), message->timestamp(),
                     Bytes(message->payload(), message->payload() + message->length())});
      delete message;
    }
    EXPECT_FALSE(reader.error());
    // Catches trailing bytes the reader did not take, which a comparison of the messages alone
    // would miss.
    EXPECT_EQ(source.position, source.bytes.size()) << "bytes left over";
    return got;
  }
};

TEST_F(ChunkWriterTest, HandshakeSendsC0C1ThenC2FromS1AndNoChunkBefore) {
  // Queued before the handshake on purpose: it must wait until C2 is out.
  writer.sendSetChunkSize(4096);
  Bytes c0c1 = step();
  ASSERT_EQ(c0c1.size(), 1u + 1536);
  EXPECT_EQ(c0c1[0], 3);
  // The clock's 5000 is 0x1388, in big-endian order, followed by four zero bytes.
  EXPECT_EQ(Bytes(c0c1.begin() + 1, c0c1.begin() + 9), (Bytes{0, 0, 0x13, 0x88, 0, 0, 0, 0}));
  // The filler starts from the low byte of the time: 0x88 * 117 + 1 = 15,913, which is 0x29 in
  // eight bits. Every second byte is zero, and the next filler value is computed from the previous
  // one.
  uint8_t filler = uint8_t(0x88 * 117 + 1);
  for (int i = 8; i < 1536; i += 2) {
    ASSERT_EQ(c0c1[1 + i], filler) << "byte " << i;
    ASSERT_EQ(c0c1[2 + i], 0) << "byte " << i + 1;
    filler = uint8_t(filler * 117 + 1);
  }
  EXPECT_TRUE(step().empty()) << "nothing before S1";
  Bytes s1 = serverHandshake();
  EXPECT_TRUE(writer.handleEvent(kChunkEventS1, s1.data() + 1, 0x01020304));
  Bytes c2 = step();
  Bytes expected(s1.begin() + 1, s1.begin() + 1 + 1536);
  // C2 repeats S1 except for bytes 4 to 7, which carry the value passed with the event.
  std::copy_n(Bytes{1, 2, 3, 4}.begin(), 4, expected.begin() + 4);
  EXPECT_EQ(c2, expected);
  EXPECT_EQ(step()[0], 0x02) << "the queued control message follows";
}

TEST_F(ChunkWriterTest, ServerVersionAndS2DecideAndMeasure) {
  EXPECT_TRUE(writer.handleEvent(kChunkEventVersion, nullptr, 3));
  EXPECT_FALSE(writer.handleEvent(kChunkEventVersion, nullptr, 2));
  EXPECT_FALSE(writer.handleEvent(kChunkEventOldVersion, nullptr, 0));
  EXPECT_FALSE(writer.handleEvent(kChunkEventUserControl, nullptr, 0));
  Bytes s2(1536);
  // The first field is the time C1 was sent, the second a duration that is taken off: 5000 - 4000
  // - 12 = 988.
  writeBigEndian32(s2.data(), 4000);
  writeBigEndian32(s2.data() + 4, 12);
  EXPECT_TRUE(writer.handleEvent(kChunkEventS2, s2.data(), 0));
  EXPECT_EQ(writer.roundTrip(), 988u);
  // 1,536 bytes in 12 ms: 128,000 a second, 128 a millisecond.
  EXPECT_EQ(writer.bandwidthEstimate(), 247u * 128 + 128000);
}

// The weights belong to csids 3 and 4, and order lists the csid of each successive chunk.
struct FairnessCase {
  uint32_t weight3, weight4;
  std::vector<uint32_t> order;
};

class ChunkWriterFairnessTest : public ChunkWriterTest, public ::testing::WithParamInterface<FairnessCase> {};

INSTANTIATE_TEST_SUITE_P(Weights, ChunkWriterFairnessTest,
                         ::testing::Values(FairnessCase{1000, 1000, {3, 4, 3, 4, 3, 4, 3, 4}},
                                           FairnessCase{1000, 3000, {3, 4, 4, 4, 3, 4, 4, 4}}));

TEST_P(ChunkWriterFairnessTest, StreamsShareChunksByWeight) {
  handshake();
  addProducer(GetParam().weight3);
  addProducer(GetParam().weight4);
  // Each message is 10,000 bytes, or 79 chunks of 128, so none ends within the eight steps and the
  // order shows a choice made per chunk.
  producers[0].endless = producers[1].endless = true;
  std::vector<uint32_t> order;
  // The mask drops the two fmt bits and leaves the csid, which works for ids below 64.
  for (size_t i = 0; i < GetParam().order.size(); ++i) order.push_back(step()[0] & 0x3F);
  EXPECT_EQ(order, GetParam().order);
}

TEST_F(ChunkWriterTest, AudioLongerThanTheChunkSizeRaisesIt) {
  handshake();
  addProducer(1000);
  Bytes audio = payloadOf(2000, 4);
  producers[0].queue.push_back({kMessageAudio, 1, 0, audio});
  EXPECT_EQ(step().size(), 12u + 128);
  // The new size goes out on the control stream in the middle of the audio message, and the reader
  // must apply it to the chunks still to come: 2,000 - 128 - 1,024 leaves 848.
  Bytes setChunkSize = step();
  EXPECT_EQ(setChunkSize, controlMessage(kMessageSetChunkSize, 1024));
  EXPECT_EQ(writer.chunkSize(), 1024u);
  EXPECT_EQ(step().size(), 1u + 1024);
  std::unique_ptr<TCMessage> returned;
  EXPECT_EQ(step(&returned).size(), 1u + 848);
  ASSERT_NE(returned, nullptr);
  std::vector<Pulled> got = decode();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload, audio);
}

// The header each message of a stream gets after the one before.
TEST_F(ChunkWriterTest, HeadersAreCompressedAgainstTheStreamsLastOne) {
  handshake();
  addProducer(1000);
  struct Case {
    Pulled message;
    size_t headerBytes;
  };
  // Header sizes include the basic header byte: 12 for fmt 0, 8 for fmt 1, 4 for fmt 2 and 1 for
  // fmt 3, plus 4 when the delta is extended. The second message gets by with one byte because its
  // delta of 10 equals the first one's timestamp. The eighth is fmt 2 with an extended delta, 4 +
  // 4 = 8, and the ninth fmt 3 with the same one, 1 + 4 = 5.
  std::vector<Case> cases{
      {{kMessageVideo, 1, 10, payloadOf(50, 1)}, 12},              // first: full
      {{kMessageVideo, 1, 20, payloadOf(50, 2)}, 1},               // same length, type, delta
      {{kMessageVideo, 1, 35, payloadOf(50, 3)}, 4},               // a new delta only
      {{kMessageVideo, 1, 50, payloadOf(60, 4)}, 8},               // a new length
      {{kMessageAudio, 1, 65, payloadOf(60, 5)}, 8},               // a new type
      {{kMessageAudio, 2, 80, payloadOf(60, 6)}, 12},              // a new stream id
      {{kMessageAudio, 2, 70, payloadOf(60, 7)}, 12},              // back in time
      {{kMessageAudio, 2, 70 + 0x01000000, payloadOf(60, 8)}, 8},  // an extended delta
      {{kMessageAudio, 2, 70 + 0x02000000, payloadOf(60, 9)}, 5},  // the same one again
  };
  for (const Case& c : cases) producers[0].queue.push_back(c.message);
  for (size_t i = 0; i < cases.size(); ++i) {
    // No payload exceeds 128 bytes, so each step writes one whole message.
    EXPECT_EQ(step().size(), cases[i].headerBytes + cases[i].message.payload.size()) << "message " << i;
  }
  std::vector<Pulled> got = decode();
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i].type, cases[i].message.type) << i;
    EXPECT_EQ(got[i].streamId, cases[i].message.streamId) << i;
    EXPECT_EQ(got[i].timestamp, cases[i].message.timestamp) << i;
    EXPECT_EQ(got[i].payload, cases[i].message.payload) << i;
  }
}

// Two interleaved streams with long messages and extended timestamps,
// written whole and one byte at a time.
TEST_F(ChunkWriterTest, OneByteWritesGiveTheSameBytes) {
  auto run = [](int32_t perCall) {
    // Clock, sink and writer are local to the run, so the two runs share no state and differ only
    // in perCall.
    uint32_t clock = 77;
    ByteSink sink;
    sink.perCall = perCall;
    TCChunkWriter writer(&ByteSink::write, &sink, &fakeClock, &clock);
    Producer a, b;
    a.queue = {{kMessageVideo, 1, 0x01000000, payloadOf(700, 1)},
               {kMessageVideo, 1, 0x01000040, payloadOf(700, 2)}};
    b.queue = {{kMessageAudio, 1, 3, payloadOf(300, 3)}, {kMessageDataAmf0, 1, 9, payloadOf(20, 4)}};
    for (Producer* p : {&a, &b}) {
      auto* stream = new TCChunkStream;
      stream->pull = &Producer::pull;
      stream->pullContext = p;
      writer.addStream(stream, 1000, 0);
    }
    Bytes s1 = serverHandshake();
    int32_t progress = 0;
    int returned = 0;
    // The bound turns a writer that makes no progress into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 200000 && returned < 4; ++i) {
      // S1 arrives after one call in both runs, even if C1 is still partly unwritten. The outputs
      // match only if C2 waits for the end of C1.
      if (i == 1) writer.handleEvent(kChunkEventS1, s1.data() + 1, 9);
      std::unique_ptr<TCMessage> message(writer.writeChunks(&progress));
      returned += message != nullptr;
    }
    EXPECT_EQ(returned, 4);
    return sink.bytes;
  };
  Bytes whole = run(1 << 30);
  Bytes bytewise = run(1);
  // 1,720 is the sum of the payloads, 700 + 700 + 300 + 20; chunk headers must push the total
  // above it.
  EXPECT_GT(whole.size(), 1u + 2 * 1536 + 1720);
  EXPECT_EQ(whole, bytewise);
}

TEST_F(ChunkWriterTest, DueAcknowledgementGoesOutOnTheControlStream) {
  handshake();
  auto* ack = new TCMessage(4);
  // The bytes are 0x0001E849 = 125,001. The length is given explicitly because the literal begins
  // with a zero byte. No type is set here, so the writer has to supply it.
  ack->appendPayload("\x00\x01\xE8\x49", 4);
  EXPECT_TRUE(writer.handleEvent(kChunkEventAcknowledgementDue, ack, 0));
  EXPECT_TRUE(writer.ackPending());
  EXPECT_EQ(step(), controlMessage(kMessageAcknowledgement, 125001));
  EXPECT_FALSE(writer.ackPending());
}

struct BandwidthCase {
  const char* name;
  // Pairs of window and limit type: 0 is hard, 1 soft and 2 dynamic.
  std::vector<std::pair<int32_t, uint8_t>> messages;
  uint32_t outWindow;
  int windowAckSizesQueued;
};

class ChunkWriterBandwidthTest : public ChunkWriterTest,
                                 public ::testing::WithParamInterface<BandwidthCase> {};

// The window starts at 250,000. A soft limit only lowers it, a dynamic one counts only after a
// hard one, and zero changes nothing. Each real change queues one message, so DynamicAfterHard
// expects two.
INSTANTIATE_TEST_SUITE_P(
    PeerBandwidth, ChunkWriterBandwidthTest,
    ::testing::Values(BandwidthCase{"Hard", {{500000, 0}}, 500000, 1},
                      BandwidthCase{"SoftSmaller", {{100000, 1}}, 100000, 1},
                      BandwidthCase{"SoftLargerIgnored", {{500000, 1}}, 250000, 0},
                      BandwidthCase{"TinyCountsAsThousand", {{5, 0}}, 1000, 1},
                      BandwidthCase{"ZeroIgnored", {{0, 0}}, 250000, 0},
                      BandwidthCase{"DynamicAfterHard", {{100000, 0}, {400000, 2}}, 400000, 2},
                      BandwidthCase{"DynamicAfterSoftIgnored", {{100000, 1}, {400000, 2}}, 100000, 1},
                      BandwidthCase{"SameWindowQueuesNothing", {{250000, 0}}, 250000, 0}),
    [](const ::testing::TestParamInfo<BandwidthCase>& info) { return std::string(info.param.name); });

TEST_P(ChunkWriterBandwidthTest, SetsTheOutputWindow) {
  handshake();
  for (auto [window, limit] : GetParam().messages) writer.onSetPeerBandwidth(window, limit);
  EXPECT_EQ(writer.outWindow(), GetParam().outWindow);
  uint32_t window = 0;
  flush();
  EventLog log;
  EXPECT_TRUE(decode(&log).empty());
  int queued = 0;
  for (const RecordedEvent& event : log.events) {
    if (event.code != kChunkEventWindowAckSize) continue;
    // The last report wins, which matters when two changes were queued.
    window = event.value;
    ++queued;
  }
  EXPECT_EQ(queued, GetParam().windowAckSizesQueued);
  if (queued) {
    EXPECT_EQ(window, GetParam().outWindow);
  }
}

TEST_F(ChunkWriterTest, OutputWaitsForTheServersAcknowledgement) {
  handshake();
  writer.onSetPeerBandwidth(1000, 0);  // limit 250,000 + 1,000
  flush();
  addProducer(1000);
  producers[0].endless = true;
  while (!step().empty()) {
    // Stops the test if the window fails to block the endless producer.
    ASSERT_LT(writer.bytesWritten(), 1000000);
  }
  int64_t stalled = writer.bytesWritten();
  EXPECT_GT(stalled, 10 * 1000 + 251000);
  // The 200 bytes of slack cover the chunk that crosses the limit, 128 bytes of payload and its
  // header.
  EXPECT_LT(stalled, 10 * 1000 + 251000 + 200);
  clock += 1000;  // a second's budget of 1,000 bytes
  writer.onAcknowledgement(uint32_t(stalled));
  // The last second sent far beyond its budget, so the allowance is the
  // room left in the window less half of it, plus one.
  EXPECT_EQ(writer.sendLimit(), stalled + 501);
  EXPECT_FALSE(step().empty());
}

TEST_F(ChunkWriterTest, ClosingAStreamMidMessageAbortsItAndFreesItsId) {
  handshake();
  TCChunkStream* first = addProducer(1000);
  TCChunkStream* second = addProducer(1000);
  EXPECT_EQ(first->csid, 3u);
  EXPECT_EQ(second->csid, 4u);
  producers[0].queue.push_back({kMessageVideo, 1, 0, payloadOf(300, 0)});
  EXPECT_EQ(step()[0], 0x03);
  writer.closeStream(first);
  // Of the 300 bytes only 128 went out. The abort takes the place of the other two chunks, so the
  // receiver can drop its partial message.
  EXPECT_EQ(step(), controlMessage(kMessageAbort, 3));
  EXPECT_TRUE(step().empty());
  TCChunkStream* third = addProducer(1000);
  EXPECT_EQ(third->csid, 3u) << "the lowest free id";
}

TEST_F(ChunkWriterTest, EmptyProducerIsMarkedDrained) {
  handshake();
  TCChunkStream* stream = addProducer(1000);
  EXPECT_TRUE(step().empty());
  // The writer sets the mark when pull returns null; clearDrained takes it back.
  EXPECT_TRUE(stream->isDrained());
  stream->clearDrained();
  EXPECT_FALSE(stream->isDrained());
}

TEST_F(ChunkWriterTest, ThePeerPathTakesWholeMessagesByWeightWithoutWritingAByte) {
  // No handshake: the peer-to-peer path never has one.
  addProducer(1000);
  addProducer(1000);
  for (uint8_t n = 0; n < 3; ++n) {
    // Payloads of 300 and 20 bytes with equal weights: strict alternation below shows that turns
    // are counted in messages, not bytes.
    producers[0].queue.push_back({kMessageAudio, 5, n, payloadOf(300, n)});
    producers[1].queue.push_back({kMessageDataAmf0, 6, n, payloadOf(20, n)});
  }
  std::vector<std::pair<uint32_t, uint32_t>> taken;  // stream id, the payload's seed
  while (std::unique_ptr<TCMessage> message{writer.nextMessage()}) {
    // pull leaves the stream id out of the message, so the writer must have stored it there.
    const uint32_t expectedLength = message->streamId() == 5 ? 300 : 20;
    EXPECT_EQ(message->length(), expectedLength) << "whole, as pulled";
    taken.push_back({message->streamId(), message->payload()[0]});
  }
  EXPECT_EQ(taken,
            (std::vector<std::pair<uint32_t, uint32_t>>{{5, 0}, {6, 0}, {5, 1}, {6, 1}, {5, 2}, {6, 2}}))
      << "each stream in order, the two taking turns";
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(writer.nextMessage(), nullptr);
}

}  // namespace
}  // namespace net
