// The box header, the big-endian reads and the message buffer shared by the
// ISO readers.
#include "media/mp4/ISOFile.h"

#include <bit>
#include <cstring>

#include "base/UnicodeUtils.h"
#include "gc/alloc/SystemMemory.h"

namespace media {

// Reads box headers and big-endian numbers from a stream, and builds AMF messages in one growable
// buffer that the object owns. The put methods all end in appendMessage, which gets room from
// reserveMessage before it copies. A message runs from beginMessage through the put calls to
// takeMessage, after which the bytes belong to the caller and the object holds no buffer. A buffer
// that was not taken is freed with the object.
ISOFile::~ISOFile() { releaseMessage(); }

// The error flag is set on failure but not cleared on success, so a caller can make several reads
// and test it once.
uint64_t ISOFile::readBigEndian(ISOStream& stream, int count, bool& error) {
  if (count < 1 || count > 8) {
    error = true;
    return 0;
  }
  uint8_t bytes[8];
  uint32_t got = 0;
  // A short read still returns true at the end of the present bytes, so the count has to be
  // compared too.
  if (!stream.read(bytes, uint32_t(count), got) || got != uint32_t(count)) {
    error = true;
    return 0;
  }
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Running out of bytes raises no error: the value is built from the bytes that were there, so 01
// 02 read with a count of 4 gives 0x0102, and an empty range gives 0.
uint64_t ISOFile::readBigEndianFromMemory(const uint8_t*& cursor, int count, const uint8_t* end) {
  uint64_t value = 0;
  for (int i = 0; i < count && cursor < end; ++i) value = value << 8 | *cursor++;
  return value;
}

void ISOFile::languageCodeToText(uint16_t code, char (&out)[4]) {
  for (int i = 0; i < 3; ++i) {
    // Five bits per letter, highest first, with 1 standing for 'a': 0x15C7 splits into 5, 14 and
    // 7, which is "eng".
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
      // Bytes from 0x80 up take two UTF-8 bytes, so 0xA9 becomes C2 A9. Four such bytes and the
      // NUL fill the nine chars of out exactly.
      out[length++] = char(0xC0 | byte >> 6);
      out[length++] = char(0x80 | (byte & 0x3F));
    }
  }
  out[length] = 0;
}

// The error flag must be false on entry, since a flag left set makes even a complete header come
// back as kShort. Only kBox fills in end and payload.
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
  // Checked before the addition, because a huge largesize would overflow the signed sum.
  if (boxSize > INT64_MAX - header.start) return ISOHeaderResult::kCorrupt;
  header.end = header.start + boxSize;
  // With start 100 and a largesize of 5000, end is 5100 and payload is 4984, as the long header
  // takes 16 bytes.
  header.payload = boxSize - headerLength;
  return ISOHeaderResult::kBox;
}

bool ISOFile::reserveMessage(uint64_t need) {
  if (need > UINT32_MAX) return false;
  if (need <= m_messageCapacity) return true;
  uint64_t capacity = m_messageCapacity < 256 ? 256 : uint64_t(m_messageCapacity) * 2;
  while (capacity < need) capacity *= 2;
  // Doubling runs in 64 bits and may reach 2^32; the cap still holds need, which was checked
  // against the same limit.
  if (capacity > UINT32_MAX) capacity = UINT32_MAX;
  auto* grown = static_cast<uint8_t*>(gc::systemNew(size_t(capacity)));
  if (m_messageLength) std::memcpy(grown, m_messageBytes, m_messageLength);
  if (m_messageBytes) gc::systemDelete(m_messageBytes);
  m_messageBytes = grown;
  m_messageCapacity = uint32_t(capacity);
  return true;
}

// The bytes must not lie in the message buffer itself, because growing frees the old block before
// they are copied.
bool ISOFile::appendMessage(std::span<const uint8_t> bytes) {
  const uint64_t need = uint64_t(m_messageLength) + bytes.size();
  if (!reserveMessage(need)) return false;
  if (!bytes.empty()) std::memcpy(m_messageBytes + m_messageLength, bytes.data(), bytes.size());
  m_messageLength = uint32_t(need);
  return true;
}

// A buffer left from an earlier message is reused, and its old bytes are overwritten.
void ISOFile::beginMessage() {
  m_messageLength = 0;
  reserveMessage(2048);
}

void ISOFile::putU16(uint32_t value) {
  const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
  appendMessage(bytes);
}

void ISOFile::putU32(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  appendMessage(bytes);
}

// Seven bits go in each byte, high bits first, and a set top bit says that more follow: 300 is
// written as 82 2C.
void ISOFile::putU29(uint32_t v) {
  if (v < 0x80) {
    putByte(uint8_t(v));
  } else if (v < 0x4000) {
    const uint8_t bytes[2] = {uint8_t((v >> 7) | 0x80), uint8_t(v & 0x7F)};
    appendMessage(bytes);
  } else if (v < 0x200000) {
    const uint8_t bytes[3] = {uint8_t((v >> 14) | 0x80), uint8_t((v >> 7) | 0x80), uint8_t(v & 0x7F)};
    appendMessage(bytes);
  } else if (v < 0x40000000) {
    // The fourth byte carries eight bits instead of seven, hence shifts of 22, 15 and 8.
    const uint8_t bytes[4] = {uint8_t((v >> 22) | 0x80), uint8_t((v >> 15) | 0x80), uint8_t((v >> 8) | 0x80),
                              uint8_t(v & 0xFF)};
    appendMessage(bytes);
  } else {
    putByte(0);
  }
}

void ISOFile::putDouble(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  putU32(uint32_t(bits >> 32));
  putU32(uint32_t(bits));
}

void ISOFile::putString(std::string_view text, bool withMarker) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t length = text.empty() ? 0 : text.size();
  uint8_t* converted = nullptr;
  if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFF) {
    length = 0;
  } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    int32_t units = 0;
    // An odd byte at the end is dropped by the division.
    const int32_t most = int32_t((length - 2) / 2);
    auto* wide = static_cast<char16_t*>(gc::systemNew(sizeof(char16_t) * size_t(most + 1)));
    while (units < most) {
      const char16_t unit = char16_t(bytes[2 + 2 * units] << 8 | bytes[3 + 2 * units]);
      if (unit == 0) break;
      wide[units++] = unit;
    }
    // Every unit takes at most three bytes (a pair takes four for two).
    const int32_t capacity = 3 * units + 1;
    converted = static_cast<uint8_t*>(gc::systemNew(size_t(capacity), gc::kSystemZero));
    const int32_t written = base::utf16ToUtf8(wide, units, converted, capacity, true);
    gc::systemDelete(wide);
    bytes = converted;
    length = written > 0 ? size_t(written) : 0;
  } else {
    length = strnlen(text.data() ? text.data() : "", length);
  }
  if (withMarker && length > 0xFFFF) {
    putByte(0x0C);
    putU32(uint32_t(length));
  } else {
    if (length > 0xFFFF) {
      // bytes[length] is the first byte left out. If a three-byte character starts at 65,533, the
      // cut steps back from 65,535 to 65,533 and drops it whole.
      length = 0xFFFF;
      while (length > 0 && (bytes[length] & 0xC0) == 0x80) --length;  // not inside a sequence
    }
    if (withMarker) putByte(0x02);
    putU16(uint32_t(length));
  }
  if (length) appendMessage({bytes, length});
  // Freed only now, since bytes pointed into it during the append.
  if (converted) gc::systemDelete(converted);
}

// AMF0 property names carry no type marker, so only the value gets one.
void ISOFile::putStringProperty(std::string_view name, std::string_view value) {
  putString(name, false);
  putByte(0x02);
  putString(value, false);
}

void ISOFile::putNumberProperty(std::string_view name, double value) {
  putString(name, false);
  putByte(0x00);
  putDouble(value);
}

// The fields are cleared so that neither the destructor nor the next message touches the bytes
// handed out.
uint8_t* ISOFile::takeMessage(uint32_t& length) {
  uint8_t* bytes = m_messageBytes;
  length = m_messageLength;
  m_messageBytes = nullptr;
  m_messageCapacity = 0;
  m_messageLength = 0;
  return bytes;
}

void ISOFile::releaseMessage() {
  if (m_messageBytes) gc::systemDelete(m_messageBytes);
  m_messageBytes = nullptr;
  m_messageCapacity = 0;
  m_messageLength = 0;
}

}  // namespace media
