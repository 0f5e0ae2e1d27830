// The functions the connection's transport installs into the chunk reader
// and writer, and the protocol events the reader raises. Neither side
// touches a socket: bytes come and go only through these functions.
#pragma once

#include <cstdint>

#include "platform/threads/TimeServices.h"

namespace net {

// Copies up to length bytes into buffer and returns the count; the caller's
// "more" flag passes through unchanged.
using TCChunkReadFunction = int32_t (*)(void* context, uint8_t* buffer, int32_t length, int32_t* moreFlag);
// Takes up to length bytes and returns the count taken.
using TCChunkWriteFunction = int32_t (*)(void* context, const uint8_t* bytes, int32_t length);
// A protocol event of the reader; argument and value by code (see
// TCChunkEvent). The result is the writer's answer when the transport
// passes the event on; the reader ignores it.
using TCChunkEventFunction = bool (*)(void* context, int32_t code, void* argument, uint32_t value);
// Monotonic milliseconds.
using TCChunkClockFunction = uint32_t (*)(void* context);

// The installed clock's reading, or the monotonic timer's without one.
inline uint32_t chunkClockNow(TCChunkClockFunction clock, void* context) {
  return clock ? clock(context) : uint32_t(platform::getTimerMilliseconds());
}

enum TCChunkEvent : int32_t {
  // An acknowledgement is due; argument: the acknowledgement message, whose
  // ownership passes to the event function.
  kChunkEventAcknowledgementDue = 1,
  // The messages of events 2, 5 and 9 are lent for the call only.
  kChunkEventAcknowledgement = 2,
  kChunkEventOldVersion = 3,
  kChunkEventUserControl = 5,
  // value: the S0 version byte.
  kChunkEventVersion = 6,
  // argument: S1's 1,536 bytes; value: the milliseconds S1 took.
  kChunkEventS1 = 7,
  // argument: S2's 1,536 bytes.
  kChunkEventS2 = 8,
  kChunkEventSetPeerBandwidth = 9,
  // value: the announced size.
  kChunkEventWindowAckSize = 10,
};

constexpr int32_t kHandshakePartSize = 1536;

}  // namespace net
