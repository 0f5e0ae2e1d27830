// What the chunk layer's tests share: an in-memory byte source and sink in
// place of the socket, a recorder of the reader's events, and builders of
// chunk bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/media/rtmp/TCChunkEvents.h"

namespace net::chunktest {

using Bytes = std::vector<uint8_t>;

// Serves `bytes`, at most perCall a read and never past `available`.
struct ByteSource {
  Bytes bytes;
  size_t position = 0;
  size_t available = std::numeric_limits<size_t>::max();
  int32_t perCall = std::numeric_limits<int32_t>::max();
  int32_t extra = 0;  // returned beyond the request, to show a lying source

  static int32_t read(void* context, uint8_t* buffer, int32_t length, int32_t*) {
    auto* self = static_cast<ByteSource*>(context);
    size_t end = std::min(self->bytes.size(), self->available);
    size_t n = std::min<size_t>({size_t(length), size_t(self->perCall), end - self->position});
    std::memcpy(buffer, self->bytes.data() + self->position, n);
    self->position += n;
    return int32_t(n) + (n ? self->extra : 0);
  }
};

// Takes at most perCall bytes a write.
struct ByteSink {
  Bytes bytes;
  int32_t perCall = std::numeric_limits<int32_t>::max();

  static int32_t write(void* context, const uint8_t* data, int32_t length) {
    auto* self = static_cast<ByteSink*>(context);
    int32_t n = std::min(length, self->perCall);
    self->bytes.insert(self->bytes.end(), data, data + n);
    return n;
  }
};

struct RecordedEvent {
  int32_t code;
  uint32_t value;
  Bytes payload;  // the message's payload, or the handshake part's bytes
};

struct EventLog {
  std::vector<RecordedEvent> events;
  bool answer = true;

  static bool record(void* context, int32_t code, void* argument, uint32_t value) {
    auto* self = static_cast<EventLog*>(context);
    RecordedEvent event{code, value, {}};
    if (code == kChunkEventS1 || code == kChunkEventS2) {
      auto* bytes = static_cast<const uint8_t*>(argument);
      event.payload.assign(bytes, bytes + kHandshakePartSize);
    } else if (argument) {
      auto* message = static_cast<TCMessage*>(argument);
      event.payload.assign(message->payload(), message->payload() + message->length());
      if (code == kChunkEventAcknowledgementDue) delete message;
    }
    self->events.push_back(event);
    return self->answer;
  }
};

inline void put24(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void put32(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  put24(out, v);
}
inline void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The basic header in its shortest form.
inline void putBasic(Bytes& out, int fmt, uint32_t csid) {
  uint8_t top = uint8_t(fmt << 6);
  if (csid < 64) {
    out.push_back(uint8_t(top | csid));
  } else if (csid < 320) {
    out.push_back(top);
    out.push_back(uint8_t(csid - 64));
  } else {
    out.push_back(uint8_t(top | 1));
    out.push_back(uint8_t((csid - 64) & 0xFF));
    out.push_back(uint8_t((csid - 64) >> 8));
  }
}

// A fmt-0 message header (with the extended field when timestamp needs it).
inline void putHeader0(Bytes& out, uint32_t timestamp, uint32_t length, uint8_t type, uint32_t streamId) {
  put24(out, timestamp >= 0xFFFFFF ? 0xFFFFFF : timestamp);
  put24(out, length);
  out.push_back(type);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(streamId >> (8 * i)));
  if (timestamp >= 0xFFFFFF) put32(out, timestamp);
}

inline Bytes payloadOf(uint32_t length, uint8_t seed) {
  Bytes payload(length);
  for (uint32_t i = 0; i < length; ++i) payload[i] = uint8_t(seed + i * 7);
  return payload;
}

// A whole message on csid: fmt 0 first, fmt 3 continuations (each repeating
// the extended timestamp when the first carried one).
inline Bytes messageChunks(uint32_t csid, uint8_t type, const Bytes& payload, uint32_t chunkSize,
                           uint32_t timestamp = 0, uint32_t streamId = 0) {
  Bytes out;
  putBasic(out, 0, csid);
  putHeader0(out, timestamp, uint32_t(payload.size()), type, streamId);
  for (size_t done = 0;;) {
    size_t n = std::min<size_t>(chunkSize, payload.size() - done);
    out.insert(out.end(), payload.begin() + done, payload.begin() + done + n);
    done += n;
    if (done == payload.size()) break;
    putBasic(out, 3, csid);
    if (timestamp >= 0xFFFFFF) put32(out, timestamp);
  }
  return out;
}

inline Bytes controlMessage(uint8_t type, uint32_t value) {
  Bytes payload;
  put32(payload, value);
  return messageChunks(2, type, payload, 128);
}

// S0 and, for versions above 2, S1 and S2.
inline Bytes serverHandshake(uint8_t version = 3) {
  Bytes out{version};
  if (int8_t(version) > 2) {
    for (int i = 0; i < 2 * kHandshakePartSize; ++i) out.push_back(uint8_t(i * 13));
  }
  return out;
}

}  // namespace net::chunktest
