// MemIO: a byte-stream backend in memory, in blocks of 256 KiB held by a
// fixed table of 16384 entries inside the object, so the stream holds at
// most 4 GiB and never moves data when it grows.
//
// Invariants: 0 <= m_position <= m_size (a seek before byte 0 lands on 0);
// blocks are allocated from entry 0 upwards without gaps and every byte
// below m_size lies in one; blocks past m_size may stay allocated until
// destruction. A write that would reach past byte 2^32 - 1, or whose block
// cannot be allocated, is refused whole.
#pragma once

#include "player/movie/BaseIO.h"

namespace player {

class MemIO final : public BaseIO {
 public:
  static constexpr int64_t kChunkSize = 262144;
  static constexpr int32_t kMaxChunks = 16384;
  static constexpr int64_t kCapacity = kChunkSize * kMaxChunks;

  MemIO() = default;
  ~MemIO() override;

  bool open() override;
  bool seek(int64_t offset, int32_t whence, int64_t& newPosition) override;
  bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override;
  bool write(const uint8_t* buffer, uint32_t count) override;
  bool tell(int64_t& position) override;
  bool getSize(int64_t& size) override;
  bool isOpen() override { return m_opened; }

  // Blocks allocated so far.
  int32_t chunkCount() const;

 private:
  uint8_t* m_chunks[kMaxChunks] = {};
  int64_t m_size = 0;
  int64_t m_position = 0;
  bool m_opened = false;
};

}  // namespace player
