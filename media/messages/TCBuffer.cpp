// Big-endian reads and writes, the growth policy and the records of the
// media layer's byte buffer; see TCBuffer.h.
#include "media/messages/TCBuffer.h"

#include <cstring>
#include <limits>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"

namespace net {

namespace {

// Reads and writes big-endian values in one byte block through a single cursor, m_position. Reads
// go through take, which checks bounds and raises m_underflow; writes go through put, which gets
// room from reserve and raises m_writeFailed. A later success lowers neither flag. A record is
// begun with a zero header and ended by filling it in, one open at a time.
constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

}  // namespace

TCBuffer::TCBuffer() : m_ownsData(true) {}

TCBuffer::TCBuffer(const uint8_t* data, int32_t size)
    : m_data(const_cast<uint8_t*>(data)), m_size(size < 0 ? 0 : size) {}

TCBuffer::~TCBuffer() {
  if (m_ownsData && m_data) gc::systemDelete(m_data);
}

void TCBuffer::clear() {
  m_data = nullptr;
  m_position = m_size = m_recordStart = 0;
  m_recordType = 0;
  m_recordLong = m_underflow = m_writeFailed = m_ownsData = false;
}

// With size 10 and the cursor at 8, a width of 4 gives null and leaves the cursor at 12, so later
// reads fail too instead of picking up the last two bytes.
const uint8_t* TCBuffer::take(int32_t width) {
  const int64_t end = int64_t(m_position) + width;
  const bool fits = width >= 0 && m_position >= 0 && end <= m_size;
  const uint8_t* at = fits ? m_data + m_position : nullptr;
  if (!fits) m_underflow = true;
  // The cursor moves by the width even when the bytes are missing, and
  // stops at the largest position rather than wrapping.
  if (width > 0) m_position = int32_t(end > kMaxSize ? kMaxSize : end);
  return at;
}

uint8_t TCBuffer::readU8() {
  const uint8_t* p = take(1);
  return p ? p[0] : 0;
}

uint16_t TCBuffer::readU16() {
  const uint8_t* p = take(2);
  return p ? uint16_t(p[0] << 8 | p[1]) : 0;
}

uint32_t TCBuffer::readU32() {
  const uint8_t* p = take(4);
  return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
}

uint64_t TCBuffer::readU64() {
  // The high half gets its own statement because the operands of | have no fixed evaluation order.
  const uint64_t high = readU32();
  return high << 32 | readU32();
}

const uint8_t* TCBuffer::readBytes(int32_t count) { return take(count); }

int32_t TCBuffer::readRecordHeader(int32_t& length) {
  const uint16_t word = readU16();
  if (m_underflow) return -1;
  // The low six bits are the length and the upper ten the type: 0x0245 is type 9, length 5. A
  // length of 63 means the real one follows in 32 bits.
  length = word & 63;
  if (length == 63) length = int32_t(readU32());
  return word >> 6;
}

char* TCBuffer::readString(uint8_t marker) {
  const int32_t length = marker == 2 ? int32_t(readU16()) : int32_t(readU32());
  if (m_underflow) return static_cast<char*>(gc::systemNew(1, gc::kSystemZero));
  // Checked before allocating, so a corrupt length cannot request a huge block. A 32-bit length
  // above 2147483647 arrives here negative.
  if (length < 0 || length > remaining()) {
    m_underflow = true;
    if (length > 0) take(length);
    return static_cast<char*>(gc::systemNew(1, gc::kSystemZero));
  }
  auto* text = static_cast<char*>(gc::systemNew(size_t(length) + 1));
  std::memcpy(text, take(length), size_t(length));
  text[length] = 0;
  return text;
}

bool TCBuffer::reserve(int32_t n) {
  const int64_t need = int64_t(m_position) + n;
  if (n < 0 || m_position < 0 || need > kMaxSize) return false;
  if (need <= m_size) return true;
  // Doubles up to 65536 bytes with a floor of 256, then adds 65536: 300 becomes 600, 100000
  // becomes 165536. If that is too little, the need plus 1024 is taken, so 1000 bytes into an
  // empty buffer allocate 2024.
  int64_t capacity =
      m_size <= 65536 ? (m_size * int64_t{2} < 256 ? 256 : m_size * int64_t{2}) : m_size + int64_t{65536};
  if (capacity < need) capacity = need + 1024;
  if (capacity > kMaxSize) capacity = need;
  auto* grown = static_cast<uint8_t*>(gc::systemNew(size_t(capacity)));
  if (!grown) return false;
  if (m_data) {
    // Only bytes before the cursor survive growth.
    std::memcpy(grown, m_data, size_t(m_position < m_size ? m_position : m_size));
    if (m_ownsData) gc::systemDelete(m_data);
  }
  m_data = grown;
  m_size = int32_t(capacity);
  m_ownsData = true;
  return true;
}

bool TCBuffer::put(const uint8_t* bytes, int32_t count) {
  if (!reserve(count)) {
    m_writeFailed = true;
    return false;
  }
  if (count) std::memcpy(m_data + m_position, bytes, size_t(count));
  m_position += count;
  return true;
}

bool TCBuffer::writeU8(uint8_t value) { return put(&value, 1); }

bool TCBuffer::writeU16(uint16_t value) {
  const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
  return put(b, 2);
}

bool TCBuffer::writeU32(uint32_t value) {
  const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  return put(b, 4);
}

bool TCBuffer::writeU64(uint64_t value) {
  // Room for all eight bytes is secured first, so a failure cannot leave half the value written.
  if (!reserve(8)) {
    m_writeFailed = true;
    return false;
  }
  return writeU32(uint32_t(value >> 32)) && writeU32(uint32_t(value));
}

bool TCBuffer::writeBytes(const void* bytes, int32_t count) {
  if (count < 0) {
    m_writeFailed = true;
    return false;
  }
  return put(static_cast<const uint8_t*>(bytes), count);
}

bool TCBuffer::writeString(const char* text, uint8_t marker) {
  const size_t n = std::strlen(text);
  if (marker != 12 && marker != 2) return false;
  const int64_t prefix = marker == 12 ? 4 : 2;
  if (int64_t(n) + prefix > kMaxSize || !reserve(int32_t(n + prefix))) {
    m_writeFailed = true;
    return false;
  }
  if (marker == 12) writeU32(uint32_t(n));
  else writeU16(uint16_t(n));
  return put(reinterpret_cast<const uint8_t*>(text), int32_t(n));
}

void TCBuffer::recordBufferBeginRecord(uint16_t type, bool longForm) {
  m_recordType = type;
  m_recordStart = m_position;
  m_recordLong = longForm;
  writeU16(0);
  if (longForm) writeU32(0);
}

bool TCBuffer::recordBufferEndRecord() {
  const int32_t end = m_position;
  const int32_t length = end - m_recordStart - (m_recordLong ? 6 : 2);
  // 63 in the length bits marks the long form, so 62 is the longest short body.
  if (!m_recordLong && (length < 0 || length > 62)) {
    PLUMO_DCHECK(!"a short-form record body above 62 bytes");
    return false;
  }
  // The header bytes already exist, so rewriting them never grows the block, which would drop the
  // body behind the cursor.
  m_position = m_recordStart;
  if (m_recordLong) {
    writeU16(uint16_t(m_recordType << 6 | 63));
    writeU32(uint32_t(length));
  } else {
    writeU16(uint16_t(m_recordType << 6 | length));
  }
  m_position = end;
  m_recordType = 0;
  return true;
}

}  // namespace net
