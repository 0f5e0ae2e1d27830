// ExactInflater: one zlib stream (window bits 15) over encoded bitmap data
// in memory, read in pieces of an exact length: the rows and colour tables
// of lossless bitmaps and the alpha planes of JPEG bitmaps.
//
// Invariant: a read writes at most the asked length into its target and
// succeeds only when exactly that many bytes came out, so hostile data can
// neither overrun a row nor pass short rows off as whole.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace render {

class ExactInflater {
 public:
  ExactInflater(const uint8_t* data, size_t length) {
    m_stream.next_in = const_cast<uint8_t*>(data);
    m_stream.avail_in = static_cast<uInt>(length);
    m_open = inflateInit2(&m_stream, 15) == Z_OK;
  }
  ~ExactInflater() {
    if (m_open) inflateEnd(&m_stream);
  }
  ExactInflater(const ExactInflater&) = delete;
  ExactInflater& operator=(const ExactInflater&) = delete;

  bool isOpen() const { return m_open; }
  // Inflates exactly `length` bytes into `into`; false on error or short data.
  bool read(uint8_t* into, uint32_t length) {
    if (!m_open) return false;
    m_stream.next_out = into;
    m_stream.avail_out = length;
    while (m_stream.avail_out > 0) {
      const int result = inflate(&m_stream, Z_SYNC_FLUSH);
      if (result == Z_STREAM_END) return m_stream.avail_out == 0;
      if (result != Z_OK) return false;
    }
    return true;
  }

 private:
  z_stream m_stream{};
  bool m_open = false;
};

}  // namespace render
