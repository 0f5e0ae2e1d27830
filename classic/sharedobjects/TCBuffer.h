// TCBuffer: the byte buffer under the AMF0 codec and the shared-object file
// records. A writing buffer owns a growable array and appends at its end; a
// reading buffer points at the caller's bytes, which must outlive it. All
// integers are big-endian.
//
// Invariants: a read that would pass the end sets the error (underflow)
// flag, consumes nothing and yields zero (a null byte pointer); nothing is
// ever allocated for a length read from the data. A write the array cannot
// grow for is dropped and sets the error flag.
//
// This is the least buffer the codec needs; the media messages' buffer
// takes its place when that layer exists, keeping these operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace classic {

class TCBuffer {
 public:
  // Writing mode: an empty owned array.
  TCBuffer() : m_writing(true) {}
  // Reading mode over size bytes at data.
  TCBuffer(const uint8_t* data, size_t size) : m_readData(data), m_size(size) {}

  bool error() const { return m_error; }
  void setError() { m_error = true; }
  bool writing() const { return m_writing; }
  size_t position() const { return m_position; }
  size_t size() const { return m_writing ? m_owned.size() : m_size; }
  size_t remaining() const { return size() - m_position; }
  const uint8_t* data() const { return m_writing ? m_owned.data() : m_readData; }
  // Reading: moves to an offset at or below the size (else the error flag).
  void seek(size_t offset);

  void putU8(uint8_t v) { putBytes(&v, 1); }
  void putU16(uint16_t v);
  void putU32(uint32_t v);
  void putDouble(double v);
  void putBytes(const void* bytes, size_t count);
  // Overwrites four bytes written earlier.
  void patchU32(size_t offset, uint32_t v);

  uint8_t getU8();
  uint16_t getU16();
  uint32_t getU32();
  double getDouble();
  // The next count bytes (in the caller's data), or null with the error
  // flag when fewer remain.
  const uint8_t* getBytes(size_t count);

  // Records of the shared-object files: a 16-bit code (10-bit type, 6-bit
  // length, 63 meaning a u32 length follows) and the length of the bytes
  // after the header. The writer always uses the long form.
  void beginRecord(uint16_t type);
  void endRecord();
  // Reading: the header at the position; false (error flag) when short.
  bool readRecordHeader(uint16_t& type, uint32_t& length);

 private:
  std::vector<uint8_t> m_owned;
  const uint8_t* m_readData = nullptr;
  size_t m_size = 0;
  size_t m_position = 0;
  size_t m_recordStart = 0;  // offset of the open record's u32 length
  bool m_error = false;
  bool m_writing = false;
};

}  // namespace classic
