// The chunk reader over an in-memory source: the handshake's checks and
// events, every basic- and message-header form, reassembly across chunk
// sizes and byte splits, the protocol-control messages, the limits on what
// a server can make it hold, and the acknowledgement of received bytes.
#include "net/media/rtmp/TCChunkReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "net/media/rtmp/tests/ChunkWire.h"

namespace net {
namespace {

using namespace chunktest;

// Feeds hand-built server bytes to a chunk reader through callbacks and compares what comes out
// with what went in. A test appends bytes to the source, drain turns them into Got values, and
// protocol-control messages show up in the event log instead. Reader, source and log live for one
// whole test, so stored headers, received counts and events pile up from step to step. Chunks are
// understood only after the server's handshake, which a test either feeds first or puts in front
// of its own bytes; its three events then occupy log indexes 0 to 2.
struct Got {
  uint8_t type;
  uint32_t length, timestamp, streamId;
  Bytes payload;
  bool operator==(const Got&) const = default;
};

class ChunkReaderTest : public ::testing::Test {
 protected:
  // Declared ahead of source and log, so it is constructed before them and destroyed after them.
  // The reader's constructor and destructor may therefore keep these addresses but must not call
  // through them.
  TCChunkReader reader{&ByteSource::read, &source, &EventLog::record, &log};
  ByteSource source;
  EventLog log;

  // Every message the bytes yield, reading until the source is exhausted.
  std::vector<Got> drain() {
    std::vector<Got> got;
    int32_t more = 0;
    for (;;) {
      // The caller owns the message readMessage returns. The payload is copied into a Got below,
      // because the message is deleted at the end of each round.
      std::unique_ptr<TCMessage> message(reader.readMessage(&more));
      if (!message) break;
      got.push_back({message->type(), message->length(), message->timestamp(), message->streamId(),
                     Bytes(message->payload(), message->payload() + message->length())});
    }
    return got;
  }

  // Appends without resetting the source, so a second call continues the same connection, with the
  // reader's stored headers and any error still in force.
  std::vector<Got> feed(const Bytes& chunks) {
    append(source.bytes, chunks);
    return drain();
  }

  void handshake() {
    feed(serverHandshake());
    // A failed ASSERT leaves only this helper; the calling test still runs on.
    ASSERT_FALSE(reader.error());
  }
};

TEST_F(ChunkReaderTest, BasicHeaderFormsSelectTheirStreamAndHeaderLength) {
  handshake();
  // 0x03: csid 3, 11 header bytes.
  Bytes bytes{0x03};
  // The arguments are timestamp, length, type and stream id, in that order.
  putHeader0(bytes, 100, 2, kMessageAudio, 7);
  append(bytes, {0xA1, 0xA2});
  // 0x40 0x05: csid 69, 7 header bytes (delta, length, type; stream id kept
  // from the record, new here so 0).
  append(bytes, {0x40, 0x05});
  put24(bytes, 20);
  put24(bytes, 1);
  bytes.push_back(kMessageVideo);
  bytes.push_back(0xB1);
  // csid 336 in the 3-byte form, fmt 0 first, then 0xC1 0x10 0x01: fmt 3,
  // no header, the stored one repeated with its delta.
  append(bytes, {0x01, 0x10, 0x01});
  putHeader0(bytes, 5, 1, kMessageDataAmf0, 9);
  bytes.push_back(0xC1);
  // The first 0xC1 here is a basic header, unlike the equal payload byte just pushed. After a fmt
  // 0 header its timestamp serves as the delta, so the repeated message lands at 5 + 5 = 10.
  append(bytes, {0xC1, 0x10, 0x01, 0xC2});
  std::vector<Got> expected{{kMessageAudio, 2, 100, 7, {0xA1, 0xA2}},
                            {kMessageVideo, 1, 20, 0, {0xB1}},
                            {kMessageDataAmf0, 1, 5, 9, {0xC1}},
                            {kMessageDataAmf0, 1, 10, 9, {0xC2}}};
  EXPECT_EQ(feed(bytes), expected);
  EXPECT_FALSE(reader.error());
}

TEST_F(ChunkReaderTest, ExtendedTimestampFollowsFmt0AndEveryFmt3ChunkOfTheStream) {
  handshake();
  Bytes payload = payloadOf(300, 1);
  // 0x01000000 does not fit the header's 24-bit timestamp field, so the value travels in four
  // extra bytes after the header.
  Bytes bytes = messageChunks(4, kMessageVideo, payload, 128, 0x01000000);
  // A new message on fmt 3 repeats the stored header, delta and extended
  // field included, in each of its chunks.
  Bytes secondPayload = payloadOf(300, 2);
  // Cuts 300 bytes into 128, 128 and 44, each behind a fmt 3 header for csid 4. The reader must
  // skip the four extended bytes in every chunk, or they would end up in the payload.
  for (size_t done = 0; done < 300; done += 128) {
    bytes.push_back(0xC4);
    put32(bytes, 0x01000000);
    size_t n = std::min<size_t>(128, 300 - done);
    bytes.insert(bytes.end(), secondPayload.begin() + done, secondPayload.begin() + done + n);
  }
  std::vector<Got> got = feed(bytes);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Got{kMessageVideo, 300, 0x01000000, 0, payload}));
  // The delta counts once per message, not once per chunk: 0x01000000 + 0x01000000, although three
  // chunks carried it.
  EXPECT_EQ(got[1], (Got{kMessageVideo, 300, 0x02000000, 0, secondPayload}));
}

TEST_F(ChunkReaderTest, MessageIsReturnedOnceAfterItsLastChunkWhateverTheSplit) {
  Bytes payload = payloadOf(300, 5);
  Bytes bytes = serverHandshake();
  Bytes chunks = messageChunks(3, kMessageCommandAmf0, payload, 128, 42, 1);
  ASSERT_EQ(chunks.size(), 12u + 128 + 1 + 128 + 1 + 44) << "chunks of 128, 128 and 44";
  append(bytes, chunks);
  source.bytes = bytes;
  // Each read hands over a single byte, so headers and payload are split at every possible place.
  source.perCall = 1;
  int32_t more = 0;
  // Offers one byte more per round and stops with the whole input available but its last byte
  // unread. The drain after the loop then completes the message.
  for (source.available = 0; source.available < bytes.size(); ++source.available) {
    ASSERT_EQ(reader.readMessage(&more), nullptr) << "with " << source.available << " bytes";
  }
  std::vector<Got> got = drain();
  EXPECT_EQ(got, (std::vector<Got>{{kMessageCommandAmf0, 300, 42, 1, payload}}));
  // drain has a variable of its own, so this value was left by the loop's calls, when the message
  // was still incomplete.
  EXPECT_EQ(more, 1);
  EXPECT_EQ(reader.received(), bytes.size());
}

TEST_F(ChunkReaderTest, SetChunkSizeChangesHowFollowingMessagesAreCut) {
  handshake();
  Bytes payload = payloadOf(5000, 9);
  Bytes bytes = controlMessage(kMessageSetChunkSize, 4096);
  // 5,000 bytes go out as 4,096 and 904. A reader still cutting at 128 would take payload bytes
  // for a chunk header.
  append(bytes, messageChunks(3, kMessageVideo, payload, 4096));
  EXPECT_EQ(feed(bytes), (std::vector<Got>{{kMessageVideo, 5000, 0, 0, payload}}));
  EXPECT_EQ(reader.chunkSize(), 4096u);
}

TEST_F(ChunkReaderTest, LongestMessageIsAcceptedAndOneByteMoreIsFatal) {
  handshake();
  // Raising the chunk size to the limit lets the longest message travel as one chunk.
  Bytes bytes = controlMessage(kMessageSetChunkSize, TCChunkReader::kMaxMessageLength);
  Bytes payload = payloadOf(TCChunkReader::kMaxMessageLength, 3);
  append(bytes, messageChunks(3, kMessageVideo, payload, TCChunkReader::kMaxMessageLength));
  std::vector<Got> got = feed(bytes);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload, payload);
  Bytes tooLong{0x03};
  // Only the header is sent, so the length must be refused before any payload arrives. The limit
  // has to stay below 0xFFFFFF for this length to fit its 24-bit field.
  putHeader0(tooLong, 0, TCChunkReader::kMaxMessageLength + 1, kMessageVideo, 0);
  EXPECT_TRUE(feed(tooLong).empty());
  EXPECT_TRUE(reader.error());
  // Once failed, valid bytes yield nothing.
  EXPECT_TRUE(feed(messageChunks(3, kMessageVideo, {1}, 128)).empty());
}

TEST_F(ChunkReaderTest, AbortDiscardsTheHalfReadMessage) {
  handshake();
  Bytes bytes = messageChunks(5, kMessageVideo, payloadOf(300, 1), 128);
  bytes.resize(12 + 128);  // the first chunk only
  // The abort names csid 5 in its payload while travelling as a control message itself. If the 128
  // bytes already read were kept, they would mix with the fresh message on the same csid.
  append(bytes, controlMessage(kMessageAbort, 5));
  Bytes fresh = payloadOf(10, 2);
  append(bytes, messageChunks(5, kMessageAudio, fresh, 128, 7));
  EXPECT_EQ(feed(bytes), (std::vector<Got>{{kMessageAudio, 10, 7, 0, fresh}}));
}

TEST_F(ChunkReaderTest, FirstAcknowledgementIsDueAfter125001Bytes) {
  Bytes bytes = serverHandshake();
  bytes.push_back(0x03);
  // The announced 200,000 bytes are never all made available, so no message completes and only the
  // count of received bytes matters.
  putHeader0(bytes, 0, 200000, kMessageVideo, 0);
  append(bytes, payloadOf(200000, 0));
  source.bytes = bytes;
  // Exactly 125,000 bytes must not trigger an acknowledgement; one more byte does. The handshake
  // and the chunk header count towards the total.
  source.available = 125000;
  drain();
  reader.checkAcknowledgement(1);
  EXPECT_TRUE(log.events.size() == 3u) << "version, S1 and S2 only";
  source.available = 125001;
  drain();
  reader.checkAcknowledgement(1);
  ASSERT_EQ(log.events.size(), 4u);
  EXPECT_EQ(log.events.back().code, kChunkEventAcknowledgementDue);
  Bytes sequence;
  put32(sequence, 125001);
  EXPECT_EQ(log.events.back().payload, sequence);
  reader.checkAcknowledgement(1);
  EXPECT_EQ(log.events.size(), 4u) << "nothing new to acknowledge";
}

TEST_F(ChunkReaderTest, WindowAcknowledgementSizeIsStoredReportedAndChecked) {
  handshake();
  feed(controlMessage(kMessageWindowAcknowledgementSize, 1000));
  EXPECT_EQ(reader.window(), 1000u);
  // Three handshake events, the new window, and an acknowledgement that came without the test
  // calling checkAcknowledgement. The 3,089 bytes are 3,073 of handshake and a 16-byte control
  // message.
  ASSERT_EQ(log.events.size(), 5u);
  EXPECT_EQ(log.events[3].code, kChunkEventWindowAckSize);
  EXPECT_EQ(log.events[3].value, 1000u);
  EXPECT_EQ(log.events[4].code, kChunkEventAcknowledgementDue) << "3,089 bytes exceed half the new window";
}

TEST_F(ChunkReaderTest, HandshakeReportsVersionAndBothServerParts) {
  uint32_t clock = 1000;
  reader.setClock([](void* c) { return *static_cast<uint32_t*>(c); }, &clock);
  Bytes bytes = serverHandshake();
  source.bytes = bytes;
  // The version byte and the first 500 bytes of S1 arrive at clock 1000, the rest at 1037, which
  // gives the 37 expected below.
  source.available = 1 + 500;
  drain();
  clock = 1037;
  source.available = bytes.size();
  drain();
  ASSERT_EQ(log.events.size(), 3u);
  EXPECT_EQ(log.events[0].code, kChunkEventVersion);
  EXPECT_EQ(log.events[0].value, 3u);
  EXPECT_EQ(log.events[1].code, kChunkEventS1);
  EXPECT_EQ(log.events[1].value, 37u) << "milliseconds from S1's first byte to its last";
  EXPECT_EQ(log.events[1].payload, Bytes(bytes.begin() + 1, bytes.begin() + 1 + 1536));
  EXPECT_EQ(log.events[2].code, kChunkEventS2);
  EXPECT_EQ(log.events[2].payload, Bytes(bytes.begin() + 1537, bytes.end()));
}

TEST_F(ChunkReaderTest, OldVersionEndsTheHandshakeAndTooNewIsFatal) {
  feed(serverHandshake(2));
  // An old version is no error: it is reported, the handshake ends there without S1 or S2 events,
  // and acknowledgements stay off.
  EXPECT_FALSE(reader.error());
  EXPECT_FALSE(reader.acknowledgementsOn());
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0].code, kChunkEventVersion);
  EXPECT_EQ(log.events[0].value, 2u);
  EXPECT_EQ(log.events[1].code, kChunkEventOldVersion);

  // Needs its own reader and log, as the fixture's reader has already finished its handshake. A
  // version that is too new fails before even the version event.
  ByteSource other{serverHandshake(6)};
  EventLog otherLog;
  TCChunkReader newer(&ByteSource::read, &other, &EventLog::record, &otherLog);
  int32_t more = 0;
  EXPECT_EQ(newer.readMessage(&more), nullptr);
  EXPECT_TRUE(newer.error());
  EXPECT_TRUE(otherLog.events.empty());
}

TEST_F(ChunkReaderTest, ControlMessagesReachTheEventFunction) {
  handshake();
  Bytes bytes = controlMessage(kMessageAcknowledgement, 777);
  // A four-byte window of 0x1000 = 4,096, then one byte for the limit type.
  Bytes bandwidth{0, 0, 0x10, 0, 1};
  append(bytes, messageChunks(2, kMessageSetPeerBandwidth, bandwidth, 128));
  Bytes ping{0, 6, 1, 2, 3, 4};
  append(bytes, messageChunks(2, kMessageUserControl, ping, 128));
  // Control messages are consumed by the reader, so readMessage returns none of them.
  EXPECT_TRUE(feed(bytes).empty());
  ASSERT_EQ(log.events.size(), 6u);
  Bytes ack;
  put32(ack, 777);
  EXPECT_EQ(log.events[3].code, kChunkEventAcknowledgement);
  EXPECT_EQ(log.events[3].payload, ack);
  EXPECT_EQ(log.events[4].code, kChunkEventSetPeerBandwidth);
  EXPECT_EQ(log.events[4].payload, bandwidth);
  EXPECT_EQ(log.events[5].code, kChunkEventUserControl);
  EXPECT_EQ(log.events[5].payload, ping);
}

struct FatalCase {
  const char* name;
  Bytes bytes;
};

class ChunkReaderFatalTest : public ChunkReaderTest, public ::testing::WithParamInterface<FatalCase> {};

Bytes shorterLengthMidMessage() {
  Bytes bytes = messageChunks(3, kMessageVideo, payloadOf(300, 0), 128);
  bytes.resize(12 + 128);
  bytes.push_back(0x43);  // fmt 1: a length below the 128 bytes already read
  // The three bytes are the timestamp delta; the length of 100 follows.
  put24(bytes, 0);
  put24(bytes, 100);
  bytes.push_back(kMessageVideo);
  return bytes;
}

Bytes tooManyRecords() {
  Bytes bytes;
  // Opens kMaxRecords + 1 different csids. The payloads are empty, so the records themselves reach
  // the limit, not unfinished messages.
  for (uint32_t csid = 3; csid < 3 + TCChunkReader::kMaxRecords + 1; ++csid) {
    append(bytes, messageChunks(csid, kMessageVideo, {}, 128));
  }
  return bytes;
}

// Two messages in progress whose assembled bytes pass the per-connection cap.
Bytes tooManyBytesInProgress() {
  // Must stay below kMaxMessageLength so that both messages remain unfinished. Together they hold
  // 18,000,000 bytes.
  uint32_t part = 9000000;
  Bytes bytes = controlMessage(kMessageSetChunkSize, part);
  for (uint32_t csid : {3u, 4u}) {
    Bytes chunks = messageChunks(csid, kMessageVideo, payloadOf(TCChunkReader::kMaxMessageLength, 0), part);
    chunks.resize(12 + part);
    append(bytes, chunks);
  }
  return bytes;
}

// Each case is fed after a good handshake, so the error comes from its own bytes.
// ShortControlPayload carries two bytes where a chunk size takes four.
INSTANTIATE_TEST_SUITE_P(
    ServerBytes, ChunkReaderFatalTest,
    ::testing::Values(FatalCase{"UnknownControlType", controlMessage(7, 0)},
                      FatalCase{"ZeroChunkSize", controlMessage(kMessageSetChunkSize, 0)},
                      FatalCase{"ChunkSizeWithTopBit", controlMessage(kMessageSetChunkSize, 0x80000000)},
                      FatalCase{"ShortControlPayload", messageChunks(2, kMessageSetChunkSize, {1, 0}, 128)},
                      FatalCase{"ShorterLengthMidMessage", shorterLengthMidMessage()},
                      FatalCase{"TooManyRecords", tooManyRecords()},
                      FatalCase{"TooManyBytesInProgress", tooManyBytesInProgress()}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST_P(ChunkReaderFatalTest, StopsTheReaderForGood) {
  handshake();
  feed(GetParam().bytes);
  EXPECT_TRUE(reader.error());
  // The message is valid by itself, so an empty result shows that the error sticks.
  EXPECT_TRUE(feed(messageChunks(3, kMessageVideo, {1}, 128)).empty());
}

TEST_F(ChunkReaderTest, SourceReturningMoreThanAskedIsFatal) {
  source.bytes = serverHandshake();
  // Makes the source report a larger count than was requested; accepting it would have the reader
  // count bytes it had no room for.
  source.extra = 1;
  drain();
  EXPECT_TRUE(reader.error());
}

}  // namespace
}  // namespace net
