// MovieWriter: the growable byte and bit writer with which the player makes
// a small movie in memory around an image or an MP3 file loaded in place of
// a movie. It appends bytes, 16- and 32-bit values and bit fields in the
// movie file's bit order (most significant bit first), writes a tag's
// header once its length is known, and writes the two bit-packed records
// such movies need: a RECT and a straight shape edge along one axis.
//
// Invariant: a write that cannot grow the buffer is dropped whole and the
// writer keeps its old state, so a failed allocation never leaves half a
// value behind; `length` never exceeds `capacity`.
#pragma once

#include <cstdint>
#include <span>

namespace player {

class MovieWriter {
 public:
  MovieWriter() = default;
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // True when `length` + n bytes fit, growing the buffer when needed.
  bool reserve(int32_t n);
  void writeByte(uint32_t value);
  void writeU16(uint32_t value);  // low byte first
  void writeU32(uint32_t value);  // low byte first
  void writeBytes(std::span<const uint8_t> bytes);
  // The low n bits of value, most significant first, into the pending byte;
  // every completed byte is appended. n <= 0 writes nothing.
  void writeBits(int32_t value, int32_t n);
  // A bit field starts with beginBits and ends with endBits, which appends a
  // partly filled pending byte.
  void beginBits() {
    bitsFree = 8;
    bitBuffer = 0;
  }
  void endBits();
  // Opens a tag: its code, its header form and 2 or 6 placeholder bytes.
  void beginTag(int32_t code, bool longForm);
  // Writes the open tag's header at `tagStart` and closes it.
  void endTag();
  // A RECT: the field size is one more than the bits of the largest
  // magnitude, at least 15; the record ends on a byte boundary.
  void writeRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
  // A straight edge record along one axis, inside a bit field.
  void writeStraightEdge(int32_t delta, bool vertical);
  // Rewrites bytes already written (a header field known only at the end).
  void patchU16(int32_t at, uint32_t value);
  void patchU32(int32_t at, uint32_t value);

  std::span<const uint8_t> bytes() const { return {buffer, static_cast<size_t>(length)}; }

  int32_t bitsFree = 8;   // free bits of the pending byte; 8 when aligned
  int32_t bitBuffer = 0;  // the pending byte's bits, filled from the top
  uint8_t* buffer = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;
  int32_t tagCode = 0;  // 0 when no tag is open
  int32_t tagStart = 0;
  uint8_t longTag = 0;

 private:
  void append(uint8_t byte);
};

// Bits needed for the magnitude (0 for 0).
int32_t magnitudeBits(int64_t value);

}  // namespace player
