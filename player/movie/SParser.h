// SParser: the reader of movie data. It reads little-endian bytes and words,
// NUL-terminated strings, bit fields packed most significant bit first, the
// tag header and the records that many tags share (RECT, MATRIX, CXFORM,
// colours, SOUNDINFO, EncodedU32, offset tables) from a buffer in memory.
// Timelines are readers over their movie's bytes; tag handlers attach
// short-lived readers to buffers of their own.
//
// Invariant: the reader never copies and never allocates, and no fetch
// touches a byte outside the attached buffer: bytes beyond it read as zeros
// while positions advance as if they were there, so a caller's comparison
// with the end or the tag end still sees the overrun. Unguarded reads do no
// end test; guarded ones set the sticky error flag, which only its owner
// clears. Positions are signed 32-bit with their sentinels; sums are formed
// in 64 bits and a position never leaves the signed 32-bit range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Check.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace player {

// The end that means "no limit"; the guarded reads also take -1 so.
inline constexpr int32_t kNoEnd = INT32_MAX;
// The tag end of a freshly attached reader: no tag has been read yet.
inline constexpr int32_t kAttachedTagEnd = 1 << 29;
// readTagHeader's answers besides a tag code.
inline constexpr int32_t kTagIncomplete = -1;
inline constexpr int32_t kTagError = -2;
// checkOffsetTable's flag: the entries are 32-bit.
inline constexpr int32_t kWideOffsets = 8;

// One point of a sound's volume envelope: the position in 44.1 kHz samples
// and the two channel levels.
struct SoundEnvelopePoint {
  uint32_t position;
  uint16_t leftLevel, rightLevel;
};
inline constexpr int32_t kMaxEnvelopePoints = 8;
inline constexpr uint32_t kSoundSyncNoMultiple = 1;
inline constexpr uint32_t kSoundSyncStop = 2;

// The SOUNDINFO part of a sound channel. The count is the record's own (up
// to 255); only the first kMaxEnvelopePoints points are kept, so users take
// min(count, 8).
struct SoundInfo {
  int32_t envelopePointCount;
  SoundEnvelopePoint envelope[kMaxEnvelopePoints];
  uint32_t syncFlags;
  uint32_t loopCount;
  uint32_t inPoint;
  uint32_t outPoint;
};

class SParser {
 public:
  // Points the reader at buffer, reading from start; a negative end means no
  // limit. The error flag, the tag start and the bit buffer are kept.
  void attach(std::span<const uint8_t> buffer, int32_t start, int32_t end);

  // The next tag's code (0-1023) with the position at its body, once the
  // header and the whole body lie within the first `available` bytes of the
  // buffer (never more than the buffer holds); kTagIncomplete (position back at the tag start) until then;
  // kTagError on a bad position (error flag set), a length with the top bit
  // set or a tag end beyond 2^31 - 1 (flag unchanged).
  int32_t readTagHeader(int32_t available);

  // Unguarded primitives: no end test, the position advances by the size.
  uint8_t getByte() {
    const uint8_t b = byteAt(m_position);
    advance(1);
    return b;
  }
  uint16_t getWord() {
    const uint16_t w = static_cast<uint16_t>(byteAt(m_position) | byteAt(int64_t(m_position) + 1) << 8);
    advance(2);
    return w;
  }
  uint32_t getDWord();

  // RGB, or RGBA with the flag; alpha is 255 when not read. Unguarded.
  SRGB* readColor(SRGB* target, bool withAlpha);
  RasterColor* readColor16(RasterColor* target, bool withAlpha);
  uint32_t readEncodedU32();

  // Strings come back as pointers into the buffer. A string whose NUL does
  // not lie inside the buffer counts as one that runs to the end.
  // Unguarded: null, with the position at the end, when no NUL lies before
  // the end.
  const char* readStringBounded();
  // Guarded: null with the error flag for a negative position or one beyond
  // the end; when the end comes first, the error flag and the start (null
  // when the start lies beyond the buffer), with the position at the end.
  // A pointer returned with the flag newly set is not NUL-terminated.
  const char* readString();
  // Moves past the string's NUL; the error flag, with the position at the
  // end, when the end comes first, and the error flag alone for a negative
  // position unless allowNegative (then it meets the end: no string lies
  // before the buffer).
  void skipString(bool allowNegative);

  // SOUNDINFO into info, or skipped when info is null; the position ends
  // after the record either way. Fields whose flag is clear keep their
  // values.
  void readSoundInfo(SoundInfo* info);

  // Whether the table of count offsets at the position (16-bit, or 32-bit
  // with kWideOffsets) and every offset from it stay before the tag end and
  // the end; false with the error flag otherwise. The position stays.
  bool checkOffsetTable(uint16_t count, int32_t flags);

  // Bit fields, most significant bit first, from a 32-bit buffer refilled
  // four bytes at a time.
  void resetBits() {
    m_bitBuffer = 0;
    m_bitCount = 0;
  }
  // n of 0 or less: 0 and no effect. n is at most 32.
  uint32_t readBits(int32_t n) { return n <= 0 ? 0 : getBits(n); }
  // n from 1 to 32.
  uint32_t getBits(int32_t n) {
    PLUMO_DCHECK(n >= 1 && n <= 32);
    if (n > m_bitCount) return refillBits(n);
    const uint32_t value = m_bitBuffer >> (32 - n);
    m_bitBuffer = n == 32 ? 0 : m_bitBuffer << n;
    m_bitCount -= n;
    return value;
  }
  // Sign-extended from bit n - 1; 0 and no effect when n is below 1.
  int32_t readSignedBits(int32_t n);
  uint32_t readBit() { return getBits(1); }
  // Gives the whole unread bytes of the bit buffer back to the byte stream,
  // so the position is at the byte after the last bit read.
  void alignBits();

  // The records. Each starts with resetBits and ends with alignBits.
  void readRect(SRECT* target);
  // Sets the error flag when the record ends beyond the end.
  void readMatrix(MATRIX* target);
  // Reads nothing (error flag) from a negative position or one beyond the
  // end; flags a record that ends beyond the tag end.
  void readMatrixChecked(MATRIX* target);
  void readColorTransform(ColorTransform* target, bool withAlpha);
  // As readMatrixChecked, and flags a record that ends beyond the end.
  void readColorTransformChecked(ColorTransform* target, bool withAlpha);

  int32_t position() const { return m_position; }
  void setPosition(int32_t position) { m_position = position; }
  int32_t end() const { return m_end; }
  int32_t tagStart() const { return m_tagStart; }
  int32_t tagEnd() const { return m_tagEnd; }
  uint16_t tagCode() const { return m_tagCode; }
  bool hasError() const { return m_error != 0; }
  // For the record readers built on this reader: marks a read past the end.
  void setError() { m_error = 1; }
  // True when `count` more bytes lie before the tag end; otherwise the error flag.
  bool needInTag(int64_t count) {
    if (m_position + count <= m_tagEnd) return true;
    setError();
    return false;
  }

 protected:
  const uint8_t* m_data = nullptr;
  int32_t m_position = 0;
  int32_t m_end = 0;
  int32_t m_tagStart = 0;
  int32_t m_tagEnd = 0;
  uint16_t m_tagCode = 0;  // the raw header word while a header is read
  uint8_t m_error = 0;
  uint32_t m_bitBuffer = 0;  // left-aligned: the next bit is bit 31
  int32_t m_bitCount = 0;
  size_t m_size = 0;  // bytes of the attached buffer

 private:
  uint8_t byteAt(int64_t index) const { return static_cast<uint64_t>(index) < m_size ? m_data[index] : 0; }
  // Moves the position, held within the signed 32-bit range.
  void advance(int64_t n) {
    m_position = static_cast<int32_t>(std::clamp<int64_t>(m_position + n, INT32_MIN, kNoEnd));
  }
  // The end as a limit: -1 means none, like kNoEnd.
  int64_t limit() const { return m_end == -1 ? kNoEnd : m_end; }
  bool beyondEnd(int64_t position) const { return position > limit(); }
  bool badPosition() const { return m_position < 0 || beyondEnd(m_position); }
  uint32_t refillBits(int32_t n);
  // Index of the NUL that ends the string at from, or -1 when it does not
  // end inside the buffer.
  int64_t stringEnd(int64_t from) const;
};

}  // namespace player
