// The box header, the big-endian reads and the message buffer shared by the
// ISO readers.
#include "media/mp4/ISOFile.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"

namespace media {

ISOFile::~ISOFile() { releaseMessage(); }

uint64_t ISOFile::readBigEndian(ISOStream& stream, int count, bool& error) {
  if (count < 1 || count > 8) {
    error = true;
    return 0;
  }
  uint8_t bytes[8];
  uint32_t got = 0;
  if (!stream.read(bytes, uint32_t(count), got) || got != uint32_t(count)) {
    error = true;
    return 0;
  }
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

uint64_t ISOFile::readBigEndianFromMemory(const uint8_t*& cursor, int count, const uint8_t* end) {
  uint64_t value = 0;
  for (int i = 0; i < count && cursor < end; ++i) value = value << 8 | *cursor++;
  return value;
}

void ISOFile::languageCodeToText(uint16_t code, char (&out)[4]) {
  for (int i = 0; i < 3; ++i) {
    const int letter = (code >> (10 - 5 * i)) & 0x1F;
    out[i] = letter == 0 ? ' ' : char(letter + 0x60);
  }
  out[3] = 0;
}

void ISOFile::fourCCToText(char (&out)[9], uint32_t type) {
  int length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t byte = uint8_t(type >> shift);
    if (byte < 0x80) {
      out[length++] = char(byte);
    } else {
      out[length++] = char(0xC0 | byte >> 6);
      out[length++] = char(0x80 | (byte & 0x3F));
    }
  }
  out[length] = 0;
}

ISOHeaderResult ISOFile::readBoxHeader(ISOStream& stream, int64_t regionEnd, ISOBoxHeader& header,
                                       bool& error) {
  if (!stream.tell(header.start)) {
    error = true;
    return ISOHeaderResult::kShort;
  }
  const uint64_t size = readBigEndian(stream, 4, error);
  header.type = uint32_t(readBigEndian(stream, 4, error));
  if (error) return ISOHeaderResult::kShort;
  if (size == 0) {
    if (!stream.seek(regionEnd, ISOStream::kSeekStart)) error = true;
    return error ? ISOHeaderResult::kShort : ISOHeaderResult::kRegionEnd;
  }
  int64_t headerLength = 8;
  int64_t boxSize = int64_t(size);
  if (size == 1) {
    // A largesize of 0 would leave the walk at this box for ever.
    const int64_t large = int64_t(readBigEndian(stream, 8, error));
    if (error) return ISOHeaderResult::kShort;
    if (large <= 0) return ISOHeaderResult::kCorrupt;
    headerLength = 16;
    boxSize = large;
  }
  if (boxSize > INT64_MAX - header.start) return ISOHeaderResult::kCorrupt;
  header.end = header.start + boxSize;
  header.payload = boxSize - headerLength;
  return ISOHeaderResult::kBox;
}

bool ISOFile::appendMessage(std::span<const uint8_t> bytes) {
  const uint64_t need = uint64_t(m_messageLength) + bytes.size();
  if (need > UINT32_MAX) return false;
  if (need > m_messageCapacity) {
    uint64_t capacity = m_messageCapacity < 256 ? 256 : uint64_t(m_messageCapacity) * 2;
    while (capacity < need) capacity *= 2;
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    auto* grown = static_cast<uint8_t*>(gc::systemNew(size_t(capacity)));
    if (m_messageLength) std::memcpy(grown, m_messageBytes, m_messageLength);
    if (m_messageBytes) gc::systemDelete(m_messageBytes);
    m_messageBytes = grown;
    m_messageCapacity = uint32_t(capacity);
  }
  if (!bytes.empty()) std::memcpy(m_messageBytes + m_messageLength, bytes.data(), bytes.size());
  m_messageLength = uint32_t(need);
  return true;
}

void ISOFile::releaseMessage() {
  if (m_messageBytes) gc::systemDelete(m_messageBytes);
  m_messageBytes = nullptr;
  m_messageCapacity = 0;
  m_messageLength = 0;
}

}  // namespace media
