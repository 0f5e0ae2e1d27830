// TCChunkStream: the record of one RTMP chunk stream, shared by the chunk
// reader (one record per chunk-stream id seen) and the chunk writer (one per
// outgoing producer). Fields marked "writer" are unused by the reader.
//
// Invariant: `header` always holds the last message header read or written
// in wire order (3-byte timestamp or delta, 3-byte length, type, 4-byte
// little-endian stream id, 4-byte extended timestamp), so a compressed
// header overwrites only its leading bytes and keeps the rest.
#pragma once

#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"

namespace net {

class TCMessage;

// Yields the next outgoing message of a producer, with ownership, or null;
// sets its stream id and timestamp.
using TCChunkPullFunction = TCMessage* (*)(void* context, uint32_t argument, uint32_t* streamId,
                                           uint32_t* timestamp);

struct TCChunkStream {
  static constexpr int kHeaderSize = 15;

  TCChunkStream() = default;
  ~TCChunkStream();
  TCChunkStream(const TCChunkStream&) = delete;
  TCChunkStream& operator=(const TCChunkStream&) = delete;

  // Set or clear `drained` under the stream's lock.
  void markDrained();
  void clearDrained();
  bool isDrained();

  // The effective timestamp or delta of `header`: the 3-byte field, or the
  // extended 32 bits when the field is 0xFFFFFF.
  uint32_t headerTimestamp() const;
  bool headerHasExtendedTimestamp() const;
  uint32_t headerLength() const;
  uint8_t headerType() const { return header[6]; }
  uint32_t headerStreamId() const;

  TCChunkStream* next = nullptr;
  TCChunkPullFunction pull = nullptr;  // writer
  void* pullContext = nullptr;         // writer
  uint32_t pullArgument = 0;           // writer
  uint32_t weight = 1;                 // writer
  int32_t chunksInWindow = 0;          // writer
  bool skipped = false;                // writer
  bool closing = false;                // writer
  bool drained = false;                // guarded by lock
  platform::CriticalSection lock;
  TCMessage* message = nullptr;  // owned; null between messages
  uint32_t pulledStreamId = 0;   // writer
  uint32_t pulledTimestamp = 0;  // writer
  int32_t bytesDone = 0;
  uint32_t csid = 0;
  // Reader: the running absolute timestamp; writer: the timestamp of the
  // last message completely written.
  uint32_t timestamp = 0;
  uint8_t header[kHeaderSize] = {};
};

// Message-header bytes by fmt (the basic header's top two bits).
inline constexpr int32_t kChunkMessageHeaderLength[4] = {11, 7, 3, 0};

// Big-endian field helpers of the chunk layer.
inline uint32_t readBigEndian24(const uint8_t* p) {
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}
inline uint32_t readBigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | readBigEndian24(p + 1); }
inline void writeBigEndian24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v);
}
inline void writeBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  writeBigEndian24(p + 1, v);
}

}  // namespace net
