// ChainedByteBuffer: the chunked byte buffer of sockets, file streams and URL
// stream buffers. This file holds its state and entry operations; the chunk
// handling (appending, reading and freeing chunks) belongs to the URL-loading
// layer's buffer code.
//
// Invariant: the bytes not yet read are those from the read offset to the
// write end; a limit of -1 means none.
#pragma once

#include <cstdint>

namespace player {

struct ByteChunk;

class ChainedByteBuffer {
 public:
  ChainedByteBuffer() = default;

  // A limit of 0 means none.
  void setLimit(int32_t value) { m_limit = value == 0 ? -1 : value; }
  int32_t limit() const { return m_limit; }
  int64_t bytesAvailable() const { return m_writeEnd - m_readOffset; }

 private:
  ByteChunk* m_firstChunk = nullptr;
  ByteChunk* m_lastChunk = nullptr;
  uintptr_t m_chunkWord = 0;  // kept by the chunk handling
  int32_t m_limit = -1;
  int64_t m_readOffset = 0;
  int64_t m_writeEnd = 0;
};

}  // namespace player
