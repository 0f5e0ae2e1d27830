// TCBuffer: the small big-endian byte buffer under the AMF0 codecs, the
// remoting packets and the shared-object files. A reader walks borrowed
// bytes; an owning writer grows by a fixed policy (below 64 KiB it doubles,
// at least to 256 bytes; above, it adds 64 KiB; a need beyond either gets
// 1 KiB more than asked). A writer's content is the bytes before position.
//
// Invariants: a read that finds too few bytes sets the sticky underflow
// flag, still advances position by its width and yields zero; reads never
// clear the flag. Positions and sizes keep 32-bit signed arithmetic: a need
// beyond 2^31 - 1 bytes is a failed reserve, and a write that cannot reserve
// writes nothing and sets the write-failed flag, so a caller that tests the
// buffer after a sequence of writes never keeps a silently shortened
// result. Records are a 16-bit header (type << 6 | length, 63 meaning a
// 32-bit length follows) and their body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

class TCBuffer {
 public:
  // An empty owning write buffer.
  TCBuffer();
  // A reader over size borrowed bytes, which must outlive it.
  TCBuffer(const uint8_t* data, int32_t size);
  ~TCBuffer();
  TCBuffer(const TCBuffer&) = delete;
  TCBuffer& operator=(const TCBuffer&) = delete;

  // Zeroes every field (an owned buffer is not freed).
  void clear();

  bool underflow() const { return m_underflow; }
  // Readers that refuse what they read stop the reading the same way.
  void setUnderflow() { m_underflow = true; }
  bool writeFailed() const { return m_writeFailed; }
  // Writers that refuse a value stop the writing the same way.
  void setWriteFailed() { m_writeFailed = true; }
  // Either flag: the sequence of reads or writes did not complete.
  bool failed() const { return m_underflow || m_writeFailed; }
  // A size_t count as the buffer's 32-bit count: -1, which every read and
  // write refuses, beyond 2^31 - 1.
  static int32_t byteCount(size_t count) { return count > 0x7FFFFFFF ? -1 : int32_t(count); }
  bool ownsData() const { return m_ownsData; }
  const uint8_t* data() const { return m_data; }
  int32_t position() const { return m_position; }
  void setPosition(int32_t position) { m_position = position; }
  // Reading: the valid bytes; writing: the allocated capacity.
  int32_t size() const { return m_size; }
  // Bytes between position and size, 0 past the end.
  int32_t remaining() const { return m_position < m_size ? m_size - m_position : 0; }

  uint8_t readU8();
  uint16_t readU16();
  uint32_t readU32();
  uint64_t readU64();  // the high word first
  // The next count bytes in place, or null (with underflow) when fewer
  // remain; position advances by count either way.
  const uint8_t* readBytes(int32_t count);
  // The record's type, with its body length in length; -1 on underflow,
  // length untouched.
  int32_t readRecordHeader(int32_t& length);
  // A 16-bit length for marker 2, else 32 bits, then the bytes: a new
  // NUL-terminated copy the caller frees with gc::systemDelete; an empty one
  // (with underflow) when the length is negative or exceeds what remains.
  char* readString(uint8_t marker);

  // Makes room for n bytes after position.
  bool reserve(int32_t n);
  bool writeU8(uint8_t value);
  bool writeU16(uint16_t value);
  bool writeU32(uint32_t value);
  bool writeU64(uint64_t value);
  bool writeBytes(const void* bytes, int32_t count);
  // Marker 12: a 32-bit length; marker 2: a 16-bit length; then the bytes
  // of the NUL-terminated text. Any other marker writes nothing. The marker
  // itself is not written.
  bool writeString(const char* text, uint8_t marker);

  // Opens a record of the type (10 bits) with a placeholder header.
  void recordBufferBeginRecord(uint16_t type, bool longForm);
  // Writes the open record's header. A short-form body above 62 bytes
  // cannot be described by its 6 bits: refused (a debug check; false and
  // the record left as it is otherwise).
  bool recordBufferEndRecord();

 private:
  bool put(const uint8_t* bytes, int32_t count);
  const uint8_t* take(int32_t width);

  uint8_t* m_data = nullptr;
  int32_t m_position = 0;
  int32_t m_size = 0;
  int32_t m_recordStart = 0;
  uint16_t m_recordType = 0;
  bool m_recordLong = false;
  bool m_underflow = false;
  bool m_writeFailed = false;
  bool m_ownsData = false;
};

}  // namespace net
