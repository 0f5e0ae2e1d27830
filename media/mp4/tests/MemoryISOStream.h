// The tests' byte source: a file's bytes of which only the first `present`
// are there yet, the way a download arrives. Seeks clamp to the present
// bytes, as the media-file stream's memory backend does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/mp4/ISOStream.h"

namespace media::test {

class MemoryISOStream final : public ISOStream {
 public:
  explicit MemoryISOStream(std::vector<uint8_t> bytes)
      : m_bytes(std::move(bytes)), m_present(m_bytes.size()) {}

  void setPresent(size_t present) { m_present = std::min(present, m_bytes.size()); }
  size_t length() const { return m_bytes.size(); }

  bool seek(int64_t offset, int32_t whence) override {
    int64_t base = whence == kSeekStart ? 0 : whence == kSeekEnd ? int64_t(m_present) : m_position;
    if (offset > 0 && base > INT64_MAX - offset) return false;
    m_position = std::clamp<int64_t>(base + offset, 0, int64_t(m_present));
    return true;
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override {
    const int64_t left = int64_t(m_present) - m_position;
    bytesRead = uint32_t(std::min<int64_t>(count, std::max<int64_t>(left, 0)));
    if (bytesRead) std::memcpy(buffer, m_bytes.data() + m_position, bytesRead);
    m_position += bytesRead;
    return true;
  }
  bool tell(int64_t& position) override {
    position = m_position;
    return true;
  }
  bool size(int64_t& length) override {
    length = int64_t(m_present);
    return true;
  }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_present;
  int64_t m_position = 0;
};

// Box sequences written by hand: box("moov", {children...}) and the
// big-endian fields of their payloads.
using Bytes = std::vector<uint8_t>;

inline void appendBE(Bytes& out, uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}
inline Bytes be(uint64_t value, int width) {
  Bytes out;
  appendBE(out, value, width);
  return out;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
inline Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }
inline Bytes box(const char* type, const Bytes& payload) {
  return cat({be(payload.size() + 8, 4), text(type), payload});
}
// A full box: version and flags, then the payload.
inline Bytes fullBox(const char* type, int version, const Bytes& payload) {
  return box(type, cat({be(uint64_t(version) << 24, 4), payload}));
}

}  // namespace media::test
