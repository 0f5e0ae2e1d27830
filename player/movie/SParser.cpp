// The out-of-line reads of the movie-data reader: the tag header, strings,
// bit refills and the shared records. The bit layout of each record is
// written once here; every tag handler reads records through these.
#include "player/movie/SParser.h"

#include <cstring>

namespace player {

void SParser::attach(std::span<const uint8_t> buffer, int32_t start, int32_t end) {
  m_data = buffer.data();
  m_size = buffer.size();
  m_position = start;
  m_end = end < 0 ? kNoEnd : end;
  m_tagEnd = kAttachedTagEnd;
}

int32_t SParser::readTagHeader(int32_t available) {
  if (badPosition()) {
    m_error = 1;
    return kTagError;
  }
  m_tagStart = m_position;
  // Bytes the caller announces but the buffer lacks can never arrive.
  const int64_t present = std::min<int64_t>(available, static_cast<int64_t>(m_size));
  if (present - m_tagStart < 2) return kTagIncomplete;
  m_tagCode = getWord();
  const int32_t code = m_tagCode >> 6;
  int64_t length = m_tagCode & 0x3F;
  if (length == 0x3F) {
    if (present - m_position < 4) {
      m_position = m_tagStart;
      return kTagIncomplete;
    }
    const uint32_t longLength = getDWord();
    if (longLength & 0x80000000u) return kTagError;
    length = longLength;
  }
  const int64_t tagEnd = m_position + length;
  if (tagEnd > kNoEnd) return kTagError;  // could never complete
  m_tagEnd = static_cast<int32_t>(tagEnd);
  if (tagEnd > present) {
    m_position = m_tagStart;
    return kTagIncomplete;
  }
  m_tagCode = static_cast<uint16_t>(code);
  return code;
}

uint32_t SParser::getDWord() {
  const int64_t p = m_position;
  const uint32_t value = byteAt(p) | byteAt(p + 1) << 8 | byteAt(p + 2) << 16 | uint32_t(byteAt(p + 3)) << 24;
  advance(4);
  return value;
}

namespace {

// RGB or RGBA into either colour form (8-bit or 16-bit channels).
template <typename Color>
Color* readChannels(SParser& reader, Color* target, bool withAlpha) {
  target->red = reader.getByte();
  target->green = reader.getByte();
  target->blue = reader.getByte();
  target->alpha = withAlpha ? reader.getByte() : 255;
  return target;
}

}  // namespace

SRGB* SParser::readColor(SRGB* target, bool withAlpha) { return readChannels(*this, target, withAlpha); }

RasterColor* SParser::readColor16(RasterColor* target, bool withAlpha) {
  return readChannels(*this, target, withAlpha);
}

uint32_t SParser::readEncodedU32() {
  // Seven bits a byte, lowest first; the fifth byte ends the number and its
  // bits beyond 32 fall off the shift.
  uint32_t value = 0;
  for (int32_t i = 0; i < 5; ++i) {
    const uint32_t b = getByte();
    value |= (b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  return value;
}

int64_t SParser::stringEnd(int64_t from) const {
  if (from < 0 || static_cast<uint64_t>(from) >= m_size) return -1;
  const void* nul = std::memchr(m_data + from, 0, m_size - static_cast<size_t>(from));
  return nul ? static_cast<const uint8_t*>(nul) - m_data : -1;
}

const char* SParser::readStringBounded() {
  const int64_t start = m_position;
  const int64_t nul = stringEnd(start);
  if (nul < 0 || nul >= limit()) {
    m_position = static_cast<int32_t>(limit());
    return nullptr;
  }
  m_position = static_cast<int32_t>(nul + 1);
  return reinterpret_cast<const char*>(m_data + start);
}

const char* SParser::readString() {
  if (badPosition()) {
    m_error = 1;
    return nullptr;
  }
  const int64_t start = m_position;
  const int64_t nul = stringEnd(start);
  const char* text =
      static_cast<uint64_t>(start) <= m_size ? reinterpret_cast<const char*>(m_data + start) : nullptr;
  if (nul < 0 || nul >= limit()) {
    m_error = 1;
    m_position = static_cast<int32_t>(limit());
    return text;
  }
  m_position = static_cast<int32_t>(nul + 1);
  return text;
}

void SParser::skipString(bool allowNegative) {
  if (m_position < 0 && !allowNegative) {
    m_error = 1;
    return;
  }
  const int64_t nul = stringEnd(m_position);
  if (nul < 0 || nul >= limit()) {
    m_error = 1;
    m_position = static_cast<int32_t>(limit());
    return;
  }
  m_position = static_cast<int32_t>(nul + 1);
}

void SParser::readSoundInfo(SoundInfo* info) {
  // A skipped record is read into scratch, so both forms end at the same
  // byte by construction.
  SoundInfo scratch{};
  SoundInfo* target = info ? info : &scratch;
  const uint8_t flags = getByte();
  target->syncFlags = flags >> 4;
  if (flags & 0x01) target->inPoint = getDWord();
  if (flags & 0x02) target->outPoint = getDWord();
  if (flags & 0x04) target->loopCount = getWord();
  if (flags & 0x08) {
    const int32_t count = getByte();
    target->envelopePointCount = count;
    for (int32_t i = 0; i < count; ++i) {
      SoundEnvelopePoint point;
      point.position = getDWord();
      point.leftLevel = getWord();
      point.rightLevel = getWord();
      if (i < kMaxEnvelopePoints) target->envelope[i] = point;
    }
  }
}

bool SParser::checkOffsetTable(uint16_t count, int32_t flags) {
  const int64_t table = m_position;
  const int32_t entrySize = (flags & kWideOffsets) ? 4 : 2;
  // An offset (or the table's end) is sound when it lies before both ends;
  // the table's end may equal the tag end.
  const auto within = [&](int64_t at) { return at < limit() && at < m_tagEnd; };
  const int64_t tableEnd = table + int64_t(count) * entrySize;
  bool sound = table >= 0 && tableEnd <= m_tagEnd && tableEnd < limit();
  for (int32_t i = 0; sound && i < count; ++i) {
    const int64_t at = table + int64_t(i) * entrySize;
    uint32_t offset = byteAt(at) | byteAt(at + 1) << 8;
    if (entrySize == 4) offset |= byteAt(at + 2) << 16 | uint32_t(byteAt(at + 3)) << 24;
    sound = within(table + offset);
  }
  if (!sound) m_error = 1;
  return sound;
}

uint32_t SParser::refillBits(int32_t n) {
  // The bits still buffered are the high part; a whole big-endian word
  // refills the buffer, also when fewer bits are needed.
  const int32_t rest = n - m_bitCount;
  const uint32_t high = m_bitCount ? (m_bitBuffer >> (32 - m_bitCount)) << rest : 0;
  const int64_t p = m_position;
  m_bitBuffer = uint32_t(byteAt(p)) << 24 | byteAt(p + 1) << 16 | byteAt(p + 2) << 8 | byteAt(p + 3);
  advance(4);
  m_bitCount = 32;
  return high | getBits(rest);
}

int32_t SParser::readSignedBits(int32_t n) {
  if (n < 1) return 0;
  const uint32_t value = getBits(n);
  const int32_t shift = 32 - n;
  return static_cast<int32_t>(value << shift) >> shift;
}

void SParser::alignBits() {
  const int32_t wholeBytes = m_bitCount >> 3;
  advance(-wholeBytes);
  m_bitCount -= 8 * wholeBytes;
}

void SParser::readRect(SRECT* target) {
  resetBits();
  const int32_t n = getBits(5);
  target->xmin = readSignedBits(n);
  target->xmax = readSignedBits(n);
  target->ymin = readSignedBits(n);
  target->ymax = readSignedBits(n);
  alignBits();
}

void SParser::readMatrix(MATRIX* target) {
  resetBits();
  if (getBits(1)) {
    const int32_t n = getBits(5);
    target->a = readSignedBits(n);
    target->d = readSignedBits(n);
  } else {
    target->a = target->d = 0x10000;
  }
  if (getBits(1)) {
    const int32_t n = readBits(5);
    target->b = readSignedBits(n);
    target->c = readSignedBits(n);
  } else {
    target->b = target->c = 0;
  }
  const int32_t n = getBits(5);
  target->tx = readSignedBits(n);
  target->ty = readSignedBits(n);
  target->form = kFixedForm;
  alignBits();
  if (beyondEnd(m_position)) m_error = 1;
}

void SParser::readMatrixChecked(MATRIX* target) {
  if (badPosition()) {
    m_error = 1;
    return;
  }
  readMatrix(target);
  if (m_position > m_tagEnd) m_error = 1;
}

void SParser::readColorTransform(ColorTransform* target, bool withAlpha) {
  // The file's order is red, green, blue, then alpha; the record's pairs
  // start with alpha.
  static constexpr ColorChannel kFileOrder[] = {kRedChannel, kGreenChannel, kBlueChannel, kAlphaChannel};
  resetBits();
  target->flags = static_cast<int32_t>(getBits(2));  // first bit: additions (2), second: multipliers (1)
  const int32_t n = getBits(4);
  const int32_t channels = withAlpha ? 4 : 3;
  for (ColorPair& pair : target->pairs) pair = {256, 0};
  if (target->flags & kColorTransformScales) {
    for (int32_t i = 0; i < channels; ++i)
      target->pairs[kFileOrder[i]].multiplier = int16_t(readSignedBits(n));
  }
  if (target->flags & kColorTransformAdds) {
    for (int32_t i = 0; i < channels; ++i) target->pairs[kFileOrder[i]].addition = int16_t(readSignedBits(n));
  }
  alignBits();
}

void SParser::readColorTransformChecked(ColorTransform* target, bool withAlpha) {
  if (badPosition()) {
    m_error = 1;
    return;
  }
  readColorTransform(target, withAlpha);
  if (beyondEnd(m_position) || m_position > m_tagEnd) m_error = 1;
}

}  // namespace player
