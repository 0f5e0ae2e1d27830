// The memory backend's block table: reads and writes copy straight between
// the caller's buffer and the blocks, block by block.
#include "player/movie/MemIO.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace player {

MemIO::~MemIO() {
  for (uint8_t*& chunk : m_chunks) {
    if (!chunk) break;
    delete[] chunk;
    chunk = nullptr;
  }
}

bool MemIO::open() {
  m_opened = true;
  return true;
}

bool MemIO::seek(int64_t offset, int32_t whence, int64_t& newPosition) {
  // Wrapping addition, as the origin plus a hostile offset may overflow.
  auto wrapped = [offset](int64_t origin) { return int64_t(uint64_t(origin) + uint64_t(offset)); };
  int64_t target = m_position;
  if (whence == kSeekStart) target = offset;
  else if (whence == kSeekEnd) target = wrapped(m_size);
  else if (whence == kSeekCurrent) target = wrapped(m_position);
  m_position = std::clamp<int64_t>(target, 0, m_size);
  newPosition = m_position;
  return true;
}

bool MemIO::read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
  const int64_t available = std::min<int64_t>(count, m_size - m_position);
  int64_t at = m_position;
  for (int64_t done = 0; done < available;) {
    const int64_t offset = at % kChunkSize;
    const int64_t n = std::min(available - done, kChunkSize - offset);
    std::memcpy(buffer + done, m_chunks[at / kChunkSize] + offset, size_t(n));
    done += n;
    at += n;
  }
  m_position += available;
  bytesRead = uint32_t(available);
  return true;
}

bool MemIO::write(const uint8_t* buffer, uint32_t count) {
  if (count == 0) return true;
  const int64_t end = m_position + count;
  if (end > kCapacity) return false;
  for (int64_t i = m_position / kChunkSize; i <= (end - 1) / kChunkSize; ++i) {
    if (m_chunks[i]) continue;
    m_chunks[i] = new (std::nothrow) uint8_t[kChunkSize];
    if (!m_chunks[i]) return false;
  }
  int64_t at = m_position;
  for (int64_t done = 0; done < count;) {
    const int64_t offset = at % kChunkSize;
    const int64_t n = std::min(int64_t(count) - done, kChunkSize - offset);
    std::memcpy(m_chunks[at / kChunkSize] + offset, buffer + done, size_t(n));
    done += n;
    at += n;
  }
  // The end of the written range is the end of the data, also when the
  // write began before the old end.
  m_position = end;
  m_size = end;
  return true;
}

bool MemIO::tell(int64_t& position) {
  position = m_position;
  return true;
}

bool MemIO::getSize(int64_t& size) {
  size = m_size;
  return true;
}

int32_t MemIO::chunkCount() const {
  int32_t n = 0;
  while (n < kMaxChunks && m_chunks[n]) ++n;
  return n;
}

}  // namespace player
