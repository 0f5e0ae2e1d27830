// The chunk handling of ChainedByteBuffer: growth by 64 KiB multiples with a
// capped doubling step, appends that fill the chain in place, and reads and
// consumes that move used-up chunks to the tail for reuse.
#include "platform/sockets/ChainedByteBuffer.h"

#include <algorithm>
#include <cstring>

#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"

namespace net {

struct ByteChunk {
  ByteChunk* next;
  uint32_t size;  // usable bytes after the header
  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

bool ChainedByteBuffer::append(const void* bytes, size_t n) {
  if (n == 0) return true;
  // Space already read in the first chunk does not count as free, and an exact fit also grows.
  if (uint64_t(m_writeEnd) + n >= m_capacity) grow(n);
  ByteChunk* chunk = m_firstChunk;
  uint32_t offset = m_writeEnd;
  // An offset equal to the chunk's size belongs to the next chunk. With a first chunk of 65528
  // bytes, a write end of 70000 becomes offset 4472 in the second.
  while (offset >= chunk->size) {
    offset -= chunk->size;
    chunk = chunk->next;
  }
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  size_t left = n;
  for (;;) {
    size_t part = std::min<size_t>(left, chunk->size - offset);
    memcpy(chunk->data() + offset, from, part);
    from += part;
    left -= part;
    if (left == 0) break;
    chunk = chunk->next;
    offset = 0;
  }
  m_writeEnd += uint32_t(n);
  return true;
}

void ChainedByteBuffer::grow(uint64_t n) {
  const uint64_t needed = uint64_t(m_capacity) + n;
  const uint64_t doubled = 2 * uint64_t(m_capacity);
  uint64_t target = std::max<uint64_t>(needed, kKeptCapacity);
  // The limit caps only the doubled figure, so an append that needs more still gets it and
  // capacity can pass the limit.
  target = std::max(target, m_limit < 0 ? doubled : std::min<uint64_t>(doubled, uint64_t(m_limit)));
  while (m_capacity < target) {
    // A first append of 100 bytes has target 8192, so 8200 with the header rounds up to 65536 and
    // leaves 65528 usable. Rounding up makes one new chunk cover the whole shortfall.
    const uint64_t whole = target - m_capacity + kChunkHeaderBytes;
    const uint64_t allocation = (whole + kChunkGranule - 1) / kChunkGranule * kChunkGranule;
    const uint64_t size = allocation - kChunkHeaderBytes;
    // Offsets and capacity are 32-bit, so the sum is tested in 64 bits before it is stored.
    if (m_capacity + size > UINT32_MAX) gc::abortTooLargeAllocation();
    auto* chunk = static_cast<ByteChunk*>(gc::systemNew(sizeof(ByteChunk) + size));
    chunk->next = nullptr;
    chunk->size = uint32_t(size);
    if (m_lastChunk) m_lastChunk->next = chunk;
    else m_firstChunk = chunk;
    m_lastChunk = chunk;
    m_capacity += uint32_t(size);
  }
}

void ChainedByteBuffer::recycleFirstChunk() {
  ByteChunk* chunk = m_firstChunk;
  // Both offsets count from the first chunk's start, so both drop by its size. Callers must have
  // read past the whole chunk, or the unsigned subtraction would wrap.
  m_readOffset -= chunk->size;
  m_writeEnd -= chunk->size;
  // Relinking a lone chunk would point it at itself and leave m_firstChunk null.
  if (chunk == m_lastChunk) return;
  m_firstChunk = chunk->next;
  chunk->next = nullptr;
  m_lastChunk->next = chunk;
  m_lastChunk = chunk;
}

void ChainedByteBuffer::read(void* destination, size_t n, bool peek) {
  if (!destination || n == 0) return;
  // This bound keeps the loop below from walking off the end of the chain.
  PLUMO_CHECK(n <= bytesAvailable());
  uint8_t* to = static_cast<uint8_t*>(destination);
  ByteChunk* chunk = m_firstChunk;
  uint32_t offset = m_readOffset;
  for (;;) {
    if (offset >= chunk->size) {
      offset -= chunk->size;
      // A peek advances only the local chunk and offset, so the next read sees the same bytes.
      if (peek) {
        chunk = chunk->next;
      } else {
        recycleFirstChunk();
        chunk = m_firstChunk;
      }
      continue;
    }
    size_t part = std::min<size_t>(n, chunk->size - offset);
    memcpy(to, chunk->data() + offset, part);
    to += part;
    n -= part;
    offset += uint32_t(part);
    if (!peek) m_readOffset += uint32_t(part);
    if (n == 0) return;
  }
}

bool ChainedByteBuffer::consume(size_t n) {
  const uint32_t stored = bytesAvailable();
  if (n > stored) return false;
  if (n == stored) {
    reset();
    return true;
  }
  // Fewer bytes than stored are dropped here, so recycling stops at a chunk that still holds
  // unread data.
  m_readOffset += uint32_t(n);
  while (m_readOffset >= m_firstChunk->size) recycleFirstChunk();
  return true;
}

void ChainedByteBuffer::reset() {
  m_readOffset = 0;
  m_writeEnd = 0;
  if (m_capacity > kKeptCapacity) releaseAll();
}

void ChainedByteBuffer::releaseAll() {
  for (ByteChunk* chunk = m_firstChunk; chunk;) {
    // The link is saved first because it lives in the memory being freed.
    ByteChunk* next = chunk->next;
    gc::systemDelete(chunk);
    chunk = next;
  }
  m_firstChunk = nullptr;
  m_lastChunk = nullptr;
  m_capacity = 0;
  m_readOffset = 0;
  m_writeEnd = 0;
}

}  // namespace net
