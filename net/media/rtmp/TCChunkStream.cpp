// The chunk-stream record: its drained flag under its own lock and the
// readings of its stored header.
#include "net/media/rtmp/TCChunkStream.h"

#include "media/messages/TCMessage.h"

namespace net {

// A message still in progress is deleted with its record, so code that hands the message on must
// first set the pointer to null, as the writer's finishChunk and nextMessage do.
TCChunkStream::~TCChunkStream() { delete message; }

void TCChunkStream::markDrained() {
  platform::CriticalSectionScope scope(lock);
  drained = true;
}

void TCChunkStream::clearDrained() {
  platform::CriticalSectionScope scope(lock);
  drained = false;
}

bool TCChunkStream::isDrained() {
  platform::CriticalSectionScope scope(lock);
  return drained;
}

bool TCChunkStream::headerHasExtendedTimestamp() const { return readBigEndian24(header) == 0xFFFFFF; }

// In the 3-byte field 0xFFFFFF is only a mark; a stored 20,000,000 is read from offset 11, behind
// the 11 regular header bytes.
uint32_t TCChunkStream::headerTimestamp() const {
  return headerHasExtendedTimestamp() ? readBigEndian32(header + 11) : readBigEndian24(header);
}

uint32_t TCChunkStream::headerLength() const { return readBigEndian24(header + 3); }

// Little-endian, unlike the other header fields: the bytes 1, 0, 0, 0 give 1.
uint32_t TCChunkStream::headerStreamId() const {
  return uint32_t(header[7]) | uint32_t(header[8]) << 8 | uint32_t(header[9]) << 16 |
         uint32_t(header[10]) << 24;
}

}  // namespace net
