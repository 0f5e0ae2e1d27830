// The shared records of movie tags: RECT, MATRIX, CXFORM (with and without
// alpha), colours and SOUNDINFO, with their bit-packed encodings.
//
// Invariant: every field width is the fewest bits that hold the widest value
// of its group, as the format's bit-count prefixes allow; a record always
// ends byte-aligned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/moviewriter/BitWriter.h"

namespace moviewriter {

// Twips (1/20 pixel).
struct Rect {
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  bool operator==(const Rect&) const = default;
};

// Scale and rotate-skew terms are raw 16.16 values; translation is in twips.
struct Matrix {
  bool hasScale = false;
  int32_t scaleX = 0x10000, scaleY = 0x10000;
  bool hasRotate = false;
  int32_t rotateSkew0 = 0, rotateSkew1 = 0;
  int32_t translateX = 0, translateY = 0;

  static Matrix translate(int32_t x, int32_t y) {
    Matrix m;
    m.translateX = x;
    m.translateY = y;
    return m;
  }
  static Matrix scale(int32_t scaleX, int32_t scaleY, int32_t x, int32_t y) {
    Matrix m = translate(x, y);
    m.hasScale = true;
    m.scaleX = scaleX;
    m.scaleY = scaleY;
    return m;
  }
};

// Multiplication terms are 8.8 fixed point (256 is 1), additions are 0-255 steps.
struct ColorTransform {
  bool hasMult = false, hasAdd = false;
  std::array<int16_t, 4> mult{256, 256, 256, 256};  // red, green, blue, alpha
  std::array<int16_t, 4> add{0, 0, 0, 0};
};

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One point of a sound's volume envelope: a position in 44.1 kHz samples
// and the two channel levels.
struct SoundEnvelopePoint {
  uint32_t position = 0;
  uint16_t leftLevel = 0, rightLevel = 0;
};

// SOUNDINFO: each optional field sets its flag bit.
struct SoundInfo {
  bool syncStop = false, syncNoMultiple = false;
  std::optional<uint32_t> inPoint, outPoint;
  std::optional<uint16_t> loopCount;
  std::optional<std::vector<SoundEnvelopePoint>> envelope;  // at most 255 points
};

void writeRect(BitWriter& out, const Rect& rect);
void writeMatrix(BitWriter& out, const Matrix& matrix);
// CXFORM (withAlpha false: three terms a group) or CXFORMWITHALPHA.
void writeColorTransform(BitWriter& out, const ColorTransform& cx, bool withAlpha);
void writeRgb(BitWriter& out, Rgba color);
void writeRgba(BitWriter& out, Rgba color);
void writeSoundInfo(BitWriter& out, const SoundInfo& info);

}  // namespace moviewriter
