// ISOStream: the random-access byte source that the ISO box readers walk.
// The media-file stream above hands its byte-stream backend in through
// ISOStreamOver (under that backend's lock), so the readers stay below the
// player and never name its types.
//
// Seek origins: kSeekCurrent 0, kSeekStart 1, kSeekEnd 2. size() is the
// number of bytes present now, which grows while a download arrives; the
// end of the present bytes shows as a short read count with a true result.
#pragma once

#include <cstdint>

namespace media {

class ISOStream {
 public:
  static constexpr int32_t kSeekCurrent = 0;
  static constexpr int32_t kSeekStart = 1;
  static constexpr int32_t kSeekEnd = 2;

  virtual bool seek(int64_t offset, int32_t whence) = 0;
  virtual bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) = 0;
  virtual bool tell(int64_t& position) = 0;
  virtual bool size(int64_t& length) = 0;

 protected:
  ~ISOStream() = default;
};

// An ISOStream over a backend with the byte-stream operations of the
// media-file stream (seek with the new position, read, tell, getSize; the
// same origins), which the caller keeps locked while a reader walks it.
template <class Backend>
class ISOStreamOver final : public ISOStream {
 public:
  explicit ISOStreamOver(Backend& backend) : m_backend(backend) {}

  bool seek(int64_t offset, int32_t whence) override {
    int64_t position = 0;
    return m_backend.seek(offset, whence, position);
  }
  bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override {
    return m_backend.read(buffer, count, bytesRead);
  }
  bool tell(int64_t& position) override { return m_backend.tell(position); }
  bool size(int64_t& length) override { return m_backend.getSize(length); }

 private:
  Backend& m_backend;
};

}  // namespace media
