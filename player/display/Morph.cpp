// Morph interpolation with the shared rounding rule.
#include "player/display/Morph.h"

namespace player {

namespace {

// Shifting right by 16 floors the product, and adding bit 15 turns that into round half up for
// either sign. From 10 to 13 at 0x8000, p is 98304, giving 10 + 1 + 1 = 12; from 13 to 10 it is 13
// - 2 + 1 = 12. The 64-bit product holds the full int32_t span.
int64_t morphStep(int64_t a, int64_t b, int32_t ratio) {
  const int64_t p = int64_t(ratio) * (b - a);
  return a + (p >> 16) + ((p >> 15) & 1);
}
int32_t morphInt(int32_t a, int32_t b, int32_t ratio) { return static_cast<int32_t>(morphStep(a, b, ratio)); }
uint8_t morphByte(uint8_t a, uint8_t b, int32_t ratio) {
  return static_cast<uint8_t>(morphStep(a, b, ratio));
}
uint16_t morphShort(uint16_t a, uint16_t b, int32_t ratio) {
  return static_cast<uint16_t>(morphStep(a, b, ratio));
}

}  // namespace

// Handling the end ratios first keeps each blended channel between its two ends, so narrowing to a
// byte loses nothing.
void morphColor(const SRGB& start, const SRGB& end, int32_t ratio, SRGB* out) {
  if (ratio <= 0) {
    *out = start;
  } else if (ratio >= 0x10000) {
    *out = end;
  } else {
    *out = {morphByte(start.blue, end.blue, ratio), morphByte(start.green, end.green, ratio),
            morphByte(start.red, end.red, ratio), morphByte(start.alpha, end.alpha, ratio)};
  }
}

// No end cases here: at 0x10000 the step adds exactly b - a, and a ratio outside the range
// extrapolates.
void morphRasterColor(const RasterColor& start, const RasterColor& end, int32_t ratio, RasterColor* out) {
  *out = {morphShort(start.blue, end.blue, ratio), morphShort(start.green, end.green, ratio),
          morphShort(start.red, end.red, ratio), morphShort(start.alpha, end.alpha, ratio)};
}

void morphRect(const SRECT& start, const SRECT& end, int32_t ratio, SRECT* out) {
  *out = {morphInt(start.xmin, end.xmin, ratio), morphInt(start.xmax, end.xmax, ratio),
          morphInt(start.ymin, end.ymin, ratio), morphInt(start.ymax, end.ymax, ratio)};
}

void morphMatrix(MATRIX* start, MATRIX* end, int32_t ratio, MATRIX* out, const PlayerVersion* player) {
  const bool toFloat = usesFloatForm(player);
  for (MATRIX* m : {start, end}) {
    // Float-form words hold float bits, so both operands must share one form before any
    // arithmetic.
    if (toFloat && !matrixIsFloat(*m)) matrixToFloat(m);
    if (!toFloat && matrixIsFloat(*m)) matrixToFixed(m);
  }
  // Working from copies lets out be the same object as start or end.
  const MATRIX s = *start, e = *end;
  MATRIX r;
  if (toFloat) {
    auto lerp = [ratio](int32_t a, int32_t b) {
      const float fa = wordToFloat(a), fb = wordToFloat(b);
      return floatToWord(fa + float(ratio) * (fb - fa) * (1.0f / 65536.0f));
    };
    r = {lerp(s.a, e.a), lerp(s.b, e.b), lerp(s.c, e.c), lerp(s.d, e.d), 0, 0, kFloatForm};
  } else {
    r = {morphInt(s.a, e.a, ratio),
         morphInt(s.b, e.b, ratio),
         morphInt(s.c, e.c, ratio),
         morphInt(s.d, e.d, ratio),
         0,
         0,
         kFixedForm};
  }
  // Translations are integers in both forms.
  r.tx = morphInt(s.tx, e.tx, ratio);
  r.ty = morphInt(s.ty, e.ty, ratio);
  *out = r;
}

}  // namespace player
