// ChainedByteBuffer: the first-in, first-out byte queue of the socket send
// path, the script socket's receive buffer, URL stream buffers and file
// streams. Bytes live in a chain of large chunks, so an append never moves
// what is stored, and chunks that have been read are moved to the tail and
// reused instead of freed.
//
// Invariants: the unread bytes are those from m_readOffset to m_writeEnd,
// both counted from the start of the first chunk's data across the chain;
// m_readOffset lies in the first chunk or just past it (a chunk used up by a
// read is recycled only when more bytes are wanted); m_capacity is the sum of
// the chunks' usable sizes and never exceeds UINT32_MAX. A limit of -1 means
// none. The buffer owns its chunks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

struct ByteChunk;

class ChainedByteBuffer {
 public:
  // The accounting size of a chunk's header: usable bytes are the
  // allocation's 64 KiB multiple less this, whatever the host's header takes.
  static constexpr uint32_t kChunkHeaderBytes = 8;
  static constexpr uint32_t kChunkGranule = 65536;
  // Below this capacity a drained buffer keeps its chunks; the first
  // append makes room for at least this many bytes.
  static constexpr uint32_t kKeptCapacity = 8192;

  ChainedByteBuffer() = default;
  ~ChainedByteBuffer() { releaseAll(); }
  ChainedByteBuffer(const ChainedByteBuffer&) = delete;
  ChainedByteBuffer& operator=(const ChainedByteBuffer&) = delete;

  // A limit caps the doubling step of growth; 0 means none.
  void setLimit(int32_t value) { m_limit = value == 0 ? -1 : value; }
  int32_t limit() const { return m_limit; }
  uint32_t bytesAvailable() const { return m_writeEnd - m_readOffset; }
  uint32_t capacity() const { return m_capacity; }

  // Adds n bytes; always true (growth failure is the heap's abort).
  bool append(const void* bytes, size_t n);
  // Copies the next n bytes; peek leaves them unread. A null destination or
  // n of 0 does nothing; n above bytesAvailable is a fatal error.
  void read(void* destination, size_t n, bool peek);
  // Drops the next n bytes; false, and nothing changes, when fewer are stored.
  bool consume(size_t n);
  // Forgets every byte; frees the chunks when the capacity is above 8192.
  void reset();
  // Frees every chunk; the limit stays.
  void releaseAll();

 private:
  void grow(uint64_t n);
  // Moves the used-up first chunk to the tail and rebases the offsets on
  // the next one.
  void recycleFirstChunk();

  ByteChunk* m_firstChunk = nullptr;
  ByteChunk* m_lastChunk = nullptr;
  uint32_t m_capacity = 0;
  int32_t m_limit = -1;
  uint32_t m_readOffset = 0;
  uint32_t m_writeEnd = 0;
};

// Four bytes, most significant first.
inline uint32_t readU32BigEndian(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace net
