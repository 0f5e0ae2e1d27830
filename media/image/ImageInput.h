// What the image decoders need from the layers above them: a stream of
// encoded bytes (the movie reader's byte reader implements it) and the
// player's bitmap size rule. Both are handed to each decoder instance.
//
// Invariant: neither call throws or jumps; the decoders call them from inside
// the C libraries' callbacks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace media {

class ImageByteSource {
 public:
  // Copies up to max bytes into `into`; 0 means the data has ended.
  virtual size_t readImageBytes(uint8_t* into, size_t max) noexcept = 0;
  // The unread bytes where they lie in memory, lent for a decoder to read in
  // place until its call returns; they stay unread until skipImageBytes
  // counts them. Empty when there are none or the source does not lend them
  // (readImageBytes serves then).
  virtual std::span<const uint8_t> unreadImageBytes() const noexcept { return {}; }
  // Counts `count` of the lent bytes as read.
  virtual void skipImageBytes(size_t count) noexcept { (void)count; }

 protected:
  ~ImageByteSource() = default;
};

class ImagePlayer {
 public:
  // Whether a bitmap of width x height may be made; sides come in 64 bits so
  // that no caller narrows a hostile value first.
  virtual bool isBitmapSizeAllowed(int64_t width, int64_t height) const noexcept = 0;

 protected:
  ~ImagePlayer() = default;
};

// A byte source over a buffer in memory (not owned), which it lends.
class MemoryByteSource final : public ImageByteSource {
 public:
  explicit MemoryByteSource(std::span<const uint8_t> data) : m_data(data) {}
  size_t readImageBytes(uint8_t* into, size_t max) noexcept override {
    const size_t count = std::min(max, m_data.size() - m_position);
    if (count != 0) std::memcpy(into, m_data.data() + m_position, count);
    m_position += count;
    return count;
  }
  std::span<const uint8_t> unreadImageBytes() const noexcept override { return m_data.subspan(m_position); }
  void skipImageBytes(size_t count) noexcept override {
    m_position += std::min(count, m_data.size() - m_position);
  }

 private:
  std::span<const uint8_t> m_data;
  size_t m_position = 0;
};

}  // namespace media
