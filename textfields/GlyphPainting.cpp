// Glyph placing and painting rules (see the header).
#include "textfields/GlyphPainting.h"

#include <bit>
#include <cmath>

#include "text/engine/fonts/UnicodeData.h"

namespace text {

namespace {

// Computes where and how a glyph is drawn: its render parameters, hint size, snapped origin and
// colour class, a text object's transform, and the skip counts of a finished image. The functions
// share no state, but the placing rules agree through rotationDegrees and these two rounding
// helpers. toStep rounds to a fraction of a pixel: 1.3 in steps of 8 gives 10 / 8 = 1.25.
float nearest(float v) { return std::round(v); }
float toStep(float v, float steps) { return nearest(v * steps) / steps; }

constexpr uint32_t kScriptHan = 24;
constexpr uint32_t kScriptHiragana = 27;

}  // namespace

void setGlyphRenderParams(ADFGlyphRenderParams* p, float x, float y, float size, float scaleX, float scaleY,
                          float rotation, int32_t mode, int32_t gridFit, float insideCutoff,
                          float outsideCutoff, int32_t effectiveVersion, int32_t movieVersion,
                          uint16_t glyph) {
  p->originX = p->pivotX = x;
  p->originY = p->pivotY = y;
  p->pointSize = size;
  p->resolution = 72;
  p->scaleX = scaleX;
  p->scaleY = scaleY;
  p->angle = rotation;
  p->renderType = mode;
  p->outsideCutoff = outsideCutoff;
  p->insideCutoff = insideCutoff;
  p->exponent = 1.0f;
  p->colorFilterOn = effectiveVersion > 8 ? 1 : 0;
  p->colorFilterStrength = effectiveVersion == 9 ? 1.0f : 0.5f;
  // The test is exact, so a tiny angle drops the grid fit unless gridFitRotation has turned it
  // into zero first.
  if (rotation != 0.0f) {
    gridFit = 0;
  } else if (gridFit == 1 && movieVersion > 9) {
    const uint32_t script = cts::UCD_ScriptCode(glyph);
    if (script == kScriptHan || script == kScriptHiragana) gridFit = kGridFitByPath;
  }
  p->gridMode = gridFit;
}

// The short constant still lands on the right degree: a true quarter turn of 1.5708 gives 90.02,
// which rounds to 90.
int32_t rotationDegrees(float rotation) { return int32_t(nearest(rotation / 3.141f * 180.0f)); }

float hintedAdfSize(int32_t sizeQuarterPixels, int32_t gridFit, float rotation, float scaleX, float scaleY) {
  if (gridFit != 1 && gridFit != 2) return 1024.0f;
  const int32_t n = rotationDegrees(rotation);
  // Multiples of 180 are also multiples of 90, so this test must come first. 48 quarter pixels at
  // scaleY 2 give 24 pixels.
  if (n % 180 == 0) return float(sizeQuarterPixels) * scaleY * 0.25f;
  if (n % 90 == 0) return float(sizeQuarterPixels) * scaleX * 0.25f;
  return 1024.0f;
}

int32_t colorClass(uint32_t argb) {
  const uint32_t byte0 = argb & 0xFF, byte1 = (argb >> 8) & 0xFF, byte2 = (argb >> 16) & 0xFF;
  // The weights add up to 100, so the sum runs from 0 to 25500. Grey 200 gives exactly 20000 and
  // is dark; grey 201 is light. Alpha plays no part.
  return byte1 * 59 + byte2 * 30 + byte0 * 11 > kLightTextThreshold ? 1 : 0;
}

void snapGlyphOrigin(bool fontEngineFont, int32_t gridFit, float rotation, float* x, float* y) {
  const int32_t n = rotationDegrees(rotation);
  if (n % 90 != 0) return;
  if (fontEngineFont) {
    if (n % 180 == 0) {
      if (gridFit == 1) {
        *x = toStep(*x, 8);
        *y = nearest(*y);
      } else if (gridFit == 2) {
        *x = toStep(*x, 4);
        *y = nearest(*y);
      } else {
        *x = toStep(*x, 4);
        *y = toStep(*y, 4);
      }
    } else {
      *x = gridFit != 0 ? nearest(*x) : toStep(*x, 4);
      *y = toStep(*y, 4);
    }
    return;
  }
  *x = gridFit == 1 ? nearest(8 * *x + 4) / 8 : nearest(4 * *x + 2) / 4;
  *y = gridFit != 0 ? nearest(*y) : toStep(*y, 4);
}

MarigelTransform marigelTransform(const player::MATRIX& m, int32_t antialiasFactor) {
  // a-d are float bits or 16.16; the translations are integers in both forms.
  auto value = [&](int32_t word) {
    // The float form stores its bits in an integer word, so a numeric conversion would give a
    // meaningless value.
    return player::matrixIsFloat(m) ? std::bit_cast<float>(word) : float(word) / 65536.0f;
  };
  const float a = value(m.a), b = value(m.b), c = value(m.c), d = value(m.d);
  const float f = float(antialiasFactor > 0 ? antialiasFactor : 1);
  MarigelTransform t;
  t.a = a / f;
  t.b = b / f;
  t.c = c / f;
  t.d = d / f;
  t.tx = float(m.tx) / f;
  t.ty = float(m.ty) / f;
  t.rotation = -std::atan2(b, a);
  // Lengths carry no sign, so a mirrored matrix still gets positive scales. With a = 0.2, b = 0
  // and factor 4, scaleX is 1.
  t.scaleX = std::sqrt(a * a + b * b) * 20.0f / f;
  t.scaleY = std::sqrt(c * c + d * d) * 20.0f / f;
  return t;
}

void markSkipCounts(ADFGlyphImage* image) {
  if (!image || image->format != 1 || !image->pixels) return;
  auto* words = reinterpret_cast<uint32_t*>(image->pixels);
  for (uint32_t row = 0; row < image->height; ++row) {
    uint32_t* line = words + size_t(row) * image->width;
    // Starting at 255 marks the pixels after the last covered one as having none to come. A row of
    // covered, three uncovered, covered gets top bytes 0, 2, 1, 0, 0. A second run would take
    // these counts for coverage.
    uint32_t j = 255;
    for (int32_t x = int32_t(image->width) - 1; x >= 0; --x) {
      uint32_t& pixel = line[x];
      if (pixel >> 24) {
        pixel &= 0x00FFFFFFu;
        j = 0;
      } else {
        pixel = (pixel & 0x00FFFFFFu) | j << 24;
        if (j < 255) ++j;
      }
    }
  }
}

}  // namespace text
