// The RTMFP wire format's constants: the flags byte of a plain packet, the
// chunk types this system writes or reads, the size limits of the packet
// buffer, and the two small computations on raw datagrams (the scrambled
// session ID and the round-trip sample of a time stamp echo).
//
// A datagram is the scrambled session ID (4 bytes, least significant byte
// first) and the encrypted packet; the plain packet is the flags byte, the
// time stamp and echo (2 bytes each, big-endian, when the flags say so) and
// the chunks (type, big-endian 16-bit length, payload), then 0xFF padding.
#pragma once

#include <cstdint>

namespace RTMFP {

// Flags byte.
constexpr uint8_t kFlagTimeCritical = 0x80;
constexpr uint8_t kFlagTimeCriticalReverse = 0x40;
constexpr uint8_t kFlagTimestamp = 0x08;
constexpr uint8_t kFlagTimestampEcho = 0x04;
constexpr uint8_t kFlagModeMask = 0x03;
constexpr uint8_t kModeInitiator = 1;
constexpr uint8_t kModeResponder = 2;
constexpr uint8_t kModeStartup = 3;

// Chunk types.
enum ChunkType : uint8_t {
  kChunkPadding = 0x00,
  kChunkPing = 0x01,
  kChunkSessionCloseRequest = 0x0C,
  kChunkForwardedIHello = 0x0F,
  kChunkUserData = 0x10,
  kChunkNextUserData = 0x11,
  kChunkBufferProbe = 0x18,
  kChunkIHello = 0x30,
  kChunkIIKeying = 0x38,
  kChunkPingReply = 0x41,
  kChunkSessionCloseAcknowledgement = 0x4C,
  kChunkAckBitmap = 0x50,
  kChunkAckRanges = 0x51,
  kChunkFlowException = 0x5E,
  kChunkRHello = 0x70,
  kChunkRedirect = 0x71,
  kChunkRIKeying = 0x78,
  kChunkCookieChange = 0x79,
  kChunkPaddingFF = 0xFF,
};

// Size limits.
constexpr uint32_t kMinimumDatagram = 4;
constexpr uint32_t kSessionIdFieldLength = 4;
constexpr uint32_t kScrambleLength = 12;  // session ID field and the two words after it
constexpr uint32_t kPacketBufferSize = 8192;
constexpr uint32_t kPacketHeaderRoom = 8;  // kept free before the chunks for the header
constexpr uint32_t kStartupPacketLimit = 5000;
constexpr uint32_t kSessionPacketLimit = 1195;
constexpr uint32_t kEncryptedRoom = kPacketBufferSize - kSessionIdFieldLength;  // 8188
constexpr uint32_t kChunkHeaderLength = 3;
// The most chunk bytes any packet can hold: the header, the cipher's padding
// and check and an HMAC must still fit the buffer and the encrypted room.
constexpr uint32_t kMaxPacketBody = kPacketBufferSize - kPacketHeaderRoom - 64;
constexpr uint32_t kMaxReceivedDatagram = 5000;

// A time stamp: the millisecond clock in 4 ms units, modulo 2^16.
constexpr uint16_t timestampOf(uint32_t milliseconds) { return uint16_t(milliseconds >> 2); }
// Samples of more than this many 4 ms units are discarded.
constexpr uint32_t kMaxRoundTripUnits = 32766;

// The round-trip sample of a received echo in 4 ms units; false when it is
// too old to be one.
bool echoRoundTrip(uint32_t now, uint16_t echo, uint32_t* units);

// The session ID of a datagram of at least 4 bytes: its first word XOR the
// next two, bytes past the end counting as zero. The same operation
// scrambles: the field is written as session ID XOR those words.
uint32_t unscrambleSessionId(const uint8_t* datagram, uint32_t length);

}  // namespace RTMFP
