// Big-endian reads and writes of the codec's buffer; see TCBuffer.h.
#include "classic/sharedobjects/TCBuffer.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace classic {

void TCBuffer::seek(size_t offset) {
  if (offset > size()) {
    m_error = true;
    return;
  }
  m_position = offset;
}

// Appends at the end of the array wherever the position was. In reading mode it does nothing and
// leaves the error flag alone.
void TCBuffer::putBytes(const void* bytes, size_t count) {
  if (!m_writing || count == 0) return;
  try {
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_owned.insert(m_owned.end(), p, p + count);
    m_position = m_owned.size();
  } catch (const std::bad_alloc&) {
    m_error = true;
  } catch (const std::length_error&) {
    m_error = true;
  }
}

void TCBuffer::putU16(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  putBytes(b, 2);
}

void TCBuffer::putU32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  putBytes(b, 4);
}

void TCBuffer::putDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  putU32(uint32_t(bits >> 32));
  putU32(uint32_t(bits));
}

// Size and position stay as they are. Unless all four bytes already exist, the patch is dropped
// without setting the error flag.
void TCBuffer::patchU32(size_t offset, uint32_t v) {
  if (!m_writing || offset + 4 > m_owned.size()) return;
  m_owned[offset] = uint8_t(v >> 24);
  m_owned[offset + 1] = uint8_t(v >> 16);
  m_owned[offset + 2] = uint8_t(v >> 8);
  m_owned[offset + 3] = uint8_t(v);
}

const uint8_t* TCBuffer::getBytes(size_t count) {
  // Comparing with remaining() avoids adding a huge count to the position, which could overflow.
  // The position never passes the size, so the subtraction there cannot wrap.
  if (m_writing || count > remaining()) {
    m_error = true;
    return nullptr;
  }
  const uint8_t* p = m_readData + m_position;
  m_position += count;
  return p;
}

uint8_t TCBuffer::getU8() {
  const uint8_t* p = getBytes(1);
  return p ? p[0] : 0;
}

uint16_t TCBuffer::getU16() {
  const uint8_t* p = getBytes(2);
  return p ? uint16_t(p[0] << 8 | p[1]) : 0;
}

uint32_t TCBuffer::getU32() {
  const uint8_t* p = getBytes(4);
  return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
}

double TCBuffer::getDouble() {
  const uint8_t* p = getBytes(8);
  if (!p) return 0;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void TCBuffer::beginRecord(uint16_t type) {
  putU16(uint16_t(type << 6 | 63));
  // Only one offset is kept, so records cannot nest: a second beginRecord before endRecord would
  // lose the first record's length field.
  m_recordStart = size();
  putU32(0);
}

// The 4 is the length field itself: with the field at offset 2 and 16 bytes written, the length is
// 16 - 2 - 4 = 10.
void TCBuffer::endRecord() { patchU32(m_recordStart, uint32_t(size() - m_recordStart - 4)); }

bool TCBuffer::readRecordHeader(uint16_t& type, uint32_t& length) {
  const uint16_t code = getU16();
  // Code 133 is 2 * 64 + 5, so type 2 with a short length of 5.
  type = code >> 6;
  length = code & 63;
  if (length == 63) length = getU32();
  return !m_error;
}

}  // namespace classic
