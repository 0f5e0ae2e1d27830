// The packet builder and chunk reader: the scrambled session ID, the header
// with its time stamp and echo, chunk framing, the startup and session
// limits, and what reception drops (short datagrams, cut headers, chunks
// running past the end), with the pass-through cipher so the datagram's
// bytes are the plain packet.
#include "net/p2p/transport/PacketFormat.h"

#include <arpa/inet.h>

#include "net/p2p/transport/tests/EndpointFixture.h"

namespace RTMFP::test {
namespace {

// The scramble as the format defines it, written apart from the library's.
Bytes scrambled(uint32_t sessionId, const Bytes& packet) {
  Bytes datagram = {uint8_t(sessionId), uint8_t(sessionId >> 8), uint8_t(sessionId >> 16),
                    uint8_t(sessionId >> 24)};
  datagram.insert(datagram.end(), packet.begin(), packet.end());
  // Byte i of the ID is XORed with bytes i of the first two 4-byte words behind it. For ID 2 and
  // the packet 0C AA BB CC DD, byte 0 becomes 02 ^ 0C ^ DD = D3 and the others AA BB CC. The loop
  // changes bytes 0 to 3 and reads from byte 4 on, so no step disturbs a later one.
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t w1 = 4 + i < datagram.size() ? datagram[4 + i] : 0;
    const uint8_t w2 = 8 + i < datagram.size() ? datagram[8 + i] : 0;
    datagram[i] ^= w1 ^ w2;
  }
  return datagram;
}

// Works on one endpoint in both directions: the sending tests compare a finished datagram with
// bytes written by hand, and the receiving tests hand in datagrams and look at what the session
// recorded. The session must have ID 2, since the datagrams are scrambled for it.
class PacketFormatTest : public EndpointTest {
 protected:
  void SetUp() override {
    EndpointTest::SetUp();
    session = addSession('S');
    ASSERT_EQ(session->sessionId(), 2u);
    address.sin_family = AF_INET;
    address.sin_port = htons(40001);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  void receive(const Bytes& datagram) {
    instance->onReceivePacket(datagram.data(), uint32_t(datagram.size()),
                              reinterpret_cast<sockaddr*>(&address), sizeof address, 2);
  }
  Bytes finished() const {
    return Bytes(instance->datagram(), instance->datagram() + instance->datagramLength());
  }

  ScriptedSession* session = nullptr;
  sockaddr_in address{};
};

TEST_F(PacketFormatTest, WritesTheHeaderInFrontOfTheChunksAndScramblesTheSessionId) {
  ASSERT_TRUE(instance->startPacket(kSessionPacketLimit, false));
  // The echo may be set after the packet was started, as long as that is before the finish.
  instance->setEcho(0x1234);
  ASSERT_TRUE(instance->startChunk(kChunkPing));
  ASSERT_TRUE(instance->appendChunkBytes("hi", 2));
  ASSERT_TRUE(instance->appendChunkVLU(300));
  // The chunk's length leaves out its own 3-byte header: two letters and the two bytes of 300.
  EXPECT_EQ(instance->chunkLength(), 4u);
  ASSERT_TRUE(instance->finishPacket(nullptr, 2));
  const uint16_t stamp = timestampOf(platform.clock);
  // Flags 0x0C are 0x08 for the time stamp and 0x04 for the echo. Both fields are big-endian, and
  // the chunk follows as type, 16-bit length and payload.
  const Bytes plain = {
      0x0C, uint8_t(stamp >> 8), uint8_t(stamp), 0x12, 0x34, 0x01, 0x00, 0x04, 'h', 'i', 0x82, 0x2C};
  EXPECT_EQ(finished(), scrambled(2, plain));
  EXPECT_EQ(unscrambleSessionId(instance->datagram(), instance->datagramLength()), 2u);
  EXPECT_FALSE(instance->isPacketOpen());
  // Finishing closes the packet, so a second finish has nothing to send and fails.
  EXPECT_FALSE(instance->finishPacket(nullptr, 2));
}

TEST_F(PacketFormatTest, SessionIdGoesLeastSignificantByteFirstAndShortPacketsScrambleWithZeros) {
  // A startup packet of the flags and time stamp only: 3 plain bytes, a
  // 7-byte datagram whose missing scramble words count as zeros.
  ASSERT_TRUE(instance->startPacket(0, true));
  ASSERT_TRUE(instance->finishPacket(nullptr, 0x0A0B0C02));
  const uint16_t stamp = timestampOf(platform.clock);
  const Bytes plain = {0x0B, uint8_t(stamp >> 8), uint8_t(stamp)};
  EXPECT_EQ(finished(), scrambled(0x0A0B0C02, plain));
  Bytes zeros(12, 0);
  EXPECT_EQ(scrambled(2, {}), (Bytes{0x02, 0x00, 0x00, 0x00}));
  // The two scramble words end at byte 12, so each of these lengths lacks at least one byte of
  // them.
  for (uint32_t length = 4; length <= 11; ++length) {
    Bytes datagram = {0x5A, 0x11, 0x22, 0x33, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    datagram.resize(length);
    const Bytes body(datagram.begin() + 4, datagram.end());
    // Scrambling ID 0 leaves the bare mask in the first four bytes, and XORing it with the
    // datagram's own gives the ID. At length 8 the lowest byte is 5A ^ 10 = 4A; at length 9 the
    // second word begins, and it is 4A ^ 50 = 1A.
    const Bytes reference = scrambled(0, body);
    const uint32_t expected =
        uint32_t(datagram[0] ^ reference[0]) | uint32_t(datagram[1] ^ reference[1]) << 8 |
        uint32_t(datagram[2] ^ reference[2]) << 16 | uint32_t(datagram[3] ^ reference[3]) << 24;
    EXPECT_EQ(unscrambleSessionId(datagram.data(), length), expected) << length;
  }
}

TEST_F(PacketFormatTest, ReceptionDropsShortDatagramsAndCutHeaders) {
  // The flags decide how many bytes the header needs: 0x08 asks for two more, 0x0C for four, and
  // 0x00 for none, so a lone zero byte is a complete packet.
  const struct {
    Bytes plain;
    bool delivered;
  } cases[] = {
      {{}, false},                        // an empty packet
      {{0x08, 0xAA}, false},              // a time stamp announced, one byte there
      {{0x0C, 0xAA, 0xBB, 0xCC}, false},  // an echo announced, one byte left
      {{0x0C, 0xAA, 0xBB, 0xCC, 0xDD}, true},
      {{0x00}, true},
  };
  for (const auto& c : cases) {
    session->packets.clear();
    receive(scrambled(2, c.plain));
    EXPECT_EQ(session->packets.size(), c.delivered ? 1u : 0u) << testing::PrintToString(c.plain);
  }
  // The last case had no time stamp, and the field reads 0 instead of keeping AABB from the packet
  // before it.
  EXPECT_EQ(instance->receivedTimestamp(), 0);
  receive(scrambled(2, {0x0C, 0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(instance->receivedFlags(), 0x0C);
  EXPECT_EQ(instance->receivedTimestamp(), 0xAABB);
  EXPECT_EQ(instance->receivedEcho(), 0xCCDD);

  // Three bytes are dropped before anything is looked at; 4 are looked at.
  session->packets.clear();
  const Bytes three = {0x02, 0x00, 0x00};
  receive(three);
  receive(scrambled(7, {0x00}));  // no session 7
  EXPECT_TRUE(session->packets.empty());
  // A packet that fails to decrypt is counted by its session but not delivered as a packet.
  crypto.failing = true;
  receive(scrambled(2, {0x00}));
  EXPECT_EQ(session->undecryptable, 1);
  EXPECT_TRUE(session->packets.empty());
}

TEST_F(PacketFormatTest, ChunkWalkStopsAtPaddingAndNeverDeliversAnOverrunningChunk) {
  const struct {
    Bytes body;
    size_t chunks;
    // What the walk ends with: 0x00 when fewer than three bytes are left for a header, otherwise
    // the type of the chunk whose length overran the packet.
    uint8_t endType;
  } cases[] = {
      {{0x01, 0x00, 0x01, 'x', 0xFF, 0xFF}, 1, 0x00},              // padding too short for a header
      {{0x01, 0x00, 0x01, 'x', 0xFF, 0xFF, 0xFF, 0xFF}, 1, 0xFF},  // padding read as a chunk that overruns
      {{0x01, 0x00, 0x03, 'a', 'b'}, 0, 0x01},                     // one byte past the end
      {{0x01, 0x00, 0x02, 'a', 'b', 0x41, 0x00, 0x00}, 2, 0x00},
      {{0x4C, 0x00}, 0, 0x00},
  };
  for (const auto& c : cases) {
    session->chunks.clear();
    // A flags byte of zero brings no header fields, so the body starts right behind it.
    Bytes plain = {0x00};
    plain.insert(plain.end(), c.body.begin(), c.body.end());
    receive(scrambled(2, plain));
    EXPECT_EQ(session->chunks.size(), c.chunks) << testing::PrintToString(c.body);
    EXPECT_EQ(session->lastType, c.endType) << testing::PrintToString(c.body);
  }
}

TEST_F(PacketFormatTest, StartupPacketsStopAtFiveThousandBytesAndSessionPacketsAtTheirLimit) {
  const Bytes filler(4998, 0x55);
  ASSERT_TRUE(instance->startPacket(kSessionPacketLimit, true));
  EXPECT_EQ(instance->packetFlags(), 0x0B);
  ASSERT_TRUE(instance->appendBytes(filler.data(), uint32_t(filler.size())));
  // A chunk header takes 3 bytes, and 4998 + 3 passes 5000. The refused calls leave the length at
  // 4998, so the 2 bytes appended last still fit exactly.
  EXPECT_FALSE(instance->startChunk(kChunkIHello));
  EXPECT_FALSE(instance->appendBytes(filler.data(), 3));
  EXPECT_EQ(instance->packetLength(), 4998u);
  EXPECT_TRUE(instance->appendBytes(filler.data(), 2));

  // Starting anew discards the packet left open above.
  ASSERT_TRUE(instance->startPacket(kSessionPacketLimit, false));
  EXPECT_EQ(instance->packetFlags(), 0x08);
  ASSERT_TRUE(instance->startChunk(kChunkUserData));
  EXPECT_FALSE(instance->startChunk(0x100));
  // The 3-byte chunk header counts towards the limit: limit - 2 bytes would end one past it, while
  // limit - 3 fill it exactly.
  EXPECT_FALSE(instance->appendChunkBytes(filler.data(), kSessionPacketLimit - 2));
  ASSERT_TRUE(instance->appendChunkBytes(filler.data(), kSessionPacketLimit - 3));
  EXPECT_EQ(instance->chunkLength(), kSessionPacketLimit - 3);
  // With the packet full, the length is refused before the null source is read.
  EXPECT_FALSE(instance->appendBytes(nullptr, 1));
  // Abandoning a chunk removes its header along with its payload, which brings the packet back to
  // 0. The packet stays open and can still be finished with a header alone.
  instance->abandonChunk();
  EXPECT_EQ(instance->packetLength(), 0u);
  EXPECT_TRUE(instance->finishPacket(nullptr, 2));
  EXPECT_FALSE(instance->startChunk(kChunkPing));  // closed
}

TEST_F(PacketFormatTest, AFailedEncryptionFailsTheFinish) {
  ASSERT_TRUE(instance->startPacket(kSessionPacketLimit, false));
  // Set once the packet is open, so the failure has to surface through the result of finishPacket.
  crypto.failing = true;
  EXPECT_FALSE(instance->finishPacket(nullptr, 2));
}

TEST_F(PacketFormatTest, EchoesOlderThan32766UnitsGiveNoRoundTrip) {
  const uint32_t now = platform.clock;
  const struct {
    uint16_t age;
    bool sample;
  } cases[] = {{0, true}, {100, true}, {32766, true}, {32767, false}, {40000, false}};
  for (const auto& c : cases) {
    uint32_t units = 0;
    // The age is a 16-bit difference, so the stamp may wrap below zero without harm. The upper
    // half of the range is refused, as an echo from slightly ahead would look just as old: one
    // unit ahead reads as 65535.
    EXPECT_EQ(echoRoundTrip(now, uint16_t(timestampOf(now) - c.age), &units), c.sample) << c.age;
    if (c.sample) {
      EXPECT_EQ(units, c.age);
    }
  }
}

}  // namespace
}  // namespace RTMFP::test
