// The ID3 reads: unsynchronisation is undone byte by byte as the bytes are
// taken, and UTF-16 text is converted unit by unit, a surrogate pair held
// across two units.
#include "player/util/Id3TextReader.h"

#include <algorithm>
#include <cstring>

#include "base/UnicodeUtils.h"

namespace player {

Id3TextReader::Id3TextReader(std::span<const uint8_t> data)
    : m_data(data.data()), m_end(static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX))) {}

uint8_t Id3TextReader::takeByte(bool unsync) {
  const uint8_t b = byteAt(m_position);
  ++m_position;  // below m_end, so no overflow
  m_lastByte = unsync ? b : 0;
  return b;
}

bool Id3TextReader::skipUnsyncByte() {
  if (m_lastByte != 0xFF) return false;
  if (m_position < 0 || m_position >= m_end || m_data[m_position] != 0) return false;
  ++m_position;
  m_lastByte = 0;  // the dropped byte ends the pair: FF 00 00 keeps the second 00
  return true;
}

int32_t Id3TextReader::readBytes(int32_t n, uint8_t* target, bool unsync) {
  int32_t read = 0;
  for (int32_t pass = 0; pass < n && m_position < m_end; ++pass) {
    if (unsync && skipUnsyncByte()) continue;
    const uint8_t b = takeByte(unsync);
    if (target) target[read] = b;
    ++read;
  }
  return read;
}

uint32_t Id3TextReader::readSyncsafe(int32_t n) {
  if (n < 1 || m_position >= m_end) return 0;
  skipUnsyncByte();
  uint32_t value = 0;
  for (int32_t i = 0; i < n && m_position < m_end; ++i) value = value << 7 | takeByte(false);
  return value;
}

uint32_t Id3TextReader::readBigEndian(int32_t n, bool unsync) {
  if (n < 1 || m_position >= m_end) return 0;
  skipUnsyncByte();
  uint32_t value = 0;
  // A pass that only drops an unsynchronisation byte does not count.
  for (int32_t i = 0; i < n && m_position < m_end;) {
    uint8_t b;
    if (readBytes(1, &b, unsync) != 1) continue;
    value = value << 8 | b;
    ++i;
  }
  return value;
}

uint8_t* Id3TextReader::encodeUtf8(uint16_t unit, uint8_t* out) {
  uint32_t codePoint = unit;
  if (m_pendingHighSurrogate) {
    if (base::isLowSurrogate(unit)) {
      codePoint = ((m_pendingHighSurrogate - 0xD7C0u) << 10) | (unit & 0x3FFu);
      m_pendingHighSurrogate = 0;
      return out + base::utf8Encode(static_cast<int32_t>(codePoint), out);
    }
    m_pendingHighSurrogate = 0;
    out += base::utf8Encode(base::kReplacementCharacter, out);
  }
  if (base::isHighSurrogate(unit)) {
    m_pendingHighSurrogate = unit;
    return out;
  }
  if (base::isLowSurrogate(unit)) codePoint = base::kReplacementCharacter;
  return out + base::utf8Encode(static_cast<int32_t>(codePoint), out);
}

const uint8_t* Id3TextReader::utf16ToUtf8(std::span<uint8_t> out, const uint8_t* in, const uint8_t* inEnd) {
  if (out.empty()) return in;
  const uint8_t* const start = in;
  uint8_t* to = out.data();
  uint8_t* const last = out.data() + out.size() - 1;  // kept for the NUL
  bool full = false;
  while (inEnd - in >= 2) {
    const uint16_t pending = m_pendingHighSurrogate;
    uint8_t bytes[8];
    const int32_t length = static_cast<int32_t>(encodeUtf8(uint16_t(in[0] << 8 | in[1]), bytes) - bytes);
    if (length > last - to) {
      // The output is full. A high surrogate taken just before this unit is
      // given back too, so the next call starts with the whole pair.
      m_pendingHighSurrogate = pending;
      if (pending && in != start) {
        in -= 2;
        m_pendingHighSurrogate = 0;
      }
      full = true;
      break;
    }
    std::memcpy(to, bytes, length);
    to += length;
    in += 2;
    if (length > 0 && bytes[length - 1] == 0) break;
  }
  if (!full && m_pendingHighSurrogate) {
    m_pendingHighSurrogate = 0;
    if (last - to >= 3) to += base::utf8Encode(base::kReplacementCharacter, to);
  }
  *to = 0;
  return in;
}

}  // namespace player
