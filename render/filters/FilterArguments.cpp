// The filters of the blur and drop-shadow kinds built from a script's
// argument list, with the script defaults (which differ from the movie
// record's starting values) and the clamps that keep every field in the
// range the pixel work was made for.
#include "render/filters/FilterArguments.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "render/filters/FilterFieldRules.h"
#include "render/filters/Filters.h"

namespace render {

namespace {

// The scripts' default angle, 0.785398163 radians (a little under 45
// degrees: it reads back as 44.99999997722789).
constexpr double kDefaultAngle = 0.785398163;

// 0..255; NaN is no blur.
double clampBlur(double v) { return v > 255.0 ? 255.0 : v > 0.0 ? v : 0.0; }
using filterfields::alphaByte;
using filterfields::strengthFixed;
int32_t clampQuality(int32_t q) { return filterfields::blurQuality(q); }

// The colour word of an RGB argument and an alpha argument (0..1); each
// missing one keeps the fallback's part.
uint32_t colorArgument(FilterArguments& args, int32_t colorIndex, int32_t alphaIndex, uint32_t fallback) {
  // An RGB argument's bits above the low 24 are dropped, so -1 reads as 0xFFFFFF and a word that
  // carries its own alpha loses it.
  const uint32_t rgb =
      args.has(colorIndex) ? uint32_t(args.integer(colorIndex)) & 0xFFFFFFu : fallback & 0xFFFFFFu;
  // The alpha byte is truncated, not rounded: 0.5 gives 127. Without an alpha argument the
  // fallback's top byte stays, so a colour passed alone over an opaque fallback is opaque.
  const uint32_t alpha = args.has(alphaIndex) ? alphaByte(args.number(alphaIndex)) : fallback >> 24;
  return alpha << 24 | rgb;
}

// The colour of the convolution and displacement kinds: 0 without a colour
// argument, else its low 24 bits opaque; an alpha argument replaces the top
// byte.
uint32_t scriptColor(FilterArguments& args, int32_t colorIndex, int32_t alphaIndex) {
  uint32_t word = args.has(colorIndex) ? kOpaqueBlack | (uint32_t(args.integer(colorIndex)) & 0xFFFFFFu) : 0u;
  if (args.has(alphaIndex)) word = (word & 0xFFFFFFu) | alphaByte(args.number(alphaIndex)) << 24;
  return word;
}

// The float of a number argument held in -limit..limit; NaN gives 0.
float clampedFloat(double v, double limit) {
  // NaN is tested first because std::clamp would hand it through: its comparisons with NaN are all
  // false.
  return std::isnan(v) ? 0.0f : float(std::clamp(v, -limit, limit));
}

}  // namespace

// Reads blurX, blurY, strength and quality from four consecutive positions starting at i. A
// position that was not passed leaves its field as it stands, so a constructor with defaults of
// its own must store them before this call.
void DropShadowFilter::readBlurArguments(FilterArguments& args, int32_t i) {
  if (args.has(i)) blurX = clampBlur(args.number(i));
  if (args.has(i + 1)) blurY = clampBlur(args.number(i + 1));
  // Strength is kept in 1/256 steps: 1.5 is stored as 384.
  if (args.has(i + 2)) strength = strengthFixed(args.number(i + 2));
  if (args.has(i + 3)) quality = clampQuality(args.integer(i + 3));
}

uint32_t DropShadowFilter::readColor(FilterArguments& args, int32_t colorIndex, int32_t alphaIndex,
                                     uint32_t fallback) {
  return colorArgument(args, colorIndex, alphaIndex, fallback);
}

void DropShadowFilter::readBevelType(FilterArguments& args, int32_t index) {
  // A passed type overwrites both inner and full, including the inner = 1 that the bevel
  // constructors set beforehand. A name other than "inner" or "outer" gives the full type.
  if (args.has(index)) filterfields::setBevelType(*this, args.text(index));
}

DropShadowFilter::DropShadowFilter(FilterArguments& args) {
  // has() compares the position with the argument count alone, so the passed arguments form an
  // unbroken run from 0 and a missing one means that all later ones are missing too.
  distance = args.has(0) ? args.number(0) : 4.0;
  angle = args.has(1) ? args.angleRadians(1) : kDefaultAngle;
  color = readColor(args, 2, 3, kOpaqueBlack);
  readBlurArguments(args, 4);
  if (args.has(8)) inner = args.boolean(8) ? 1 : 0;
  if (args.has(9)) knockout = args.boolean(9) ? 1 : 0;
  // The sense is inverted here: true turns compositeSource off.
  if (args.has(10)) compositeSource = args.boolean(10) ? 0 : 1;
}

GlowFilter::GlowFilter(FilterArguments& args) {
  color = readColor(args, 0, 1, 0xFFFF0000u);
  // These defaults go in before readBlurArguments so that passed values replace them. Strength 512
  // is 2.0 in 8.8 fixed point.
  blurX = blurY = 6.0;
  strength = 512;
  readBlurArguments(args, 2);
  if (args.has(6)) inner = args.boolean(6) ? 1 : 0;
  if (args.has(7)) knockout = args.boolean(7) ? 1 : 0;
}

BevelFilter::BevelFilter(FilterArguments& args) {
  isBevel = 1;
  inner = 1;
  distance = args.has(0) ? args.number(0) : 4.0;
  angle = args.has(1) ? args.angleRadians(1) : kDefaultAngle;
  color = readColor(args, 2, 3, 0xFFFFFFFFu);
  shadowColor = readColor(args, 4, 5, kOpaqueBlack);
  readBlurArguments(args, 6);
  readBevelType(args, 10);
  if (args.has(11)) knockout = args.boolean(11) ? 1 : 0;
}

GradientGlowAndBevelFilter::GradientGlowAndBevelFilter(bool bevel, FilterArguments& args) {
  isBevel = bevel ? 1 : 0;
  inner = 1;
  distance = args.has(0) ? args.number(0) : 4.0;
  angle = args.has(1) ? args.angleRadians(1) : kDefaultAngle;
  if (args.has(2)) {
    // A value that is no array has length 0 and leaves no stops; stops past kMaxGradientColors are
    // dropped.
    numColors = uint8_t(std::clamp(args.arrayLength(2), 0, kMaxGradientColors));
    for (int32_t i = 0; i < numColors; ++i)
      colors[i] = 0xFF000000u | (uint32_t(args.arrayInteger(2, i)) & 0xFFFFFFu);
  }
  if (args.has(3)) {
    const int32_t given = args.arrayLength(3);
    for (int32_t i = 0; i < numColors; ++i) {
      // Colours without a matching alpha become opaque, and surplus alphas are ignored. Stop
      // alphas are rounded, unlike the single colour's: 0.5 gives 128 here but 127 in alphaByte.
      const uint32_t byte = i < given ? filterfields::stopAlphaByte(args.arrayNumber(3, i)) : 255u;
      colors[i] = (colors[i] & 0xFFFFFFu) | byte << 24;
    }
  }
  if (args.has(4)) {
    // The ratios can shorten the gradient but not lengthen it: five colours with three ratios
    // leave three stops. This must follow the colours, whose count is the upper limit.
    numColors = uint8_t(std::clamp<int32_t>(args.arrayLength(4), 0, numColors));
    for (int32_t i = 0; i < numColors; ++i) ratios[i] = uint8_t(std::clamp(args.arrayInteger(4, i), 0, 255));
  }
  readBlurArguments(args, 5);
  readBevelType(args, 9);
  if (args.has(10)) knockout = args.boolean(10) ? 1 : 0;
  // Runs last, when the stop count, colours and ratios have their final values.
  updateRamp();
}

BlurFilter::BlurFilter(FilterArguments& args) {
  if (args.has(0)) blurX = clampBlur(args.number(0));
  if (args.has(1)) blurY = clampBlur(args.number(1));
  if (args.has(2)) quality = clampQuality(args.integer(2));
}

}  // namespace render

namespace render {

ConvolutionFilter::ConvolutionFilter(FilterArguments& args) {
  preserveAlpha = clamp = 1;
  divisor = 1.0f;
  const int32_t columns = args.has(0) ? std::clamp(args.integer(0), 0, 15) : 0;
  const int32_t rows = args.has(1) ? std::clamp(args.integer(1), 0, 15) : 0;
  // Allocates the elements that the loop below writes, so the shape must be set first. With both
  // sides held to 15 there are at most 225 of them.
  setMatrixShape(columns, rows);
  float sum = 0.0f;
  for (int32_t i = 0; i < matrixSize; ++i) {
    // The shape decides how many elements are read: a short array is filled up with 0 and surplus
    // elements are ignored.
    matrix[i] = args.has(2) ? float(args.arrayNumber(2, i)) : 0.0f;
    sum += matrix[i];
  }
  // The default divisor is the sum of the elements, so a 3 by 3 matrix of ones is divided by 9.
  divisor = args.has(3) ? float(args.number(3)) : sum;
  if (args.has(4)) bias = float(args.number(4));
  if (args.has(5)) preserveAlpha = args.boolean(5) ? 1 : 0;
  if (args.has(6)) clamp = args.boolean(6) ? 1 : 0;
  color = scriptColor(args, 7, 8);
}

ColorMatrixFilter::ColorMatrixFilter(FilterArguments& args) {
  // Ones on the diagonal of the rows of five make the identity, which stays when the argument is
  // missing, empty or no array.
  matrix[0] = matrix[6] = matrix[12] = matrix[18] = 1.0f;
  if (args.has(0) && args.arrayLength(0) > 0) {
    for (int32_t k = 0; k < kColorMatrixSize; ++k) matrix[k] = float(args.arrayNumber(0, k));
  }
  // The fast forms are derived from the matrix, so this has to follow the last write to it.
  prepare();
}

DisplacementMapFilter::DisplacementMapFilter(FilterArguments& args) {
  // The filter registers as a user of the map; an argument that is no bitmap leaves it without
  // one.
  if (args.has(0)) setMapBitmap(args.mapBitmap(0));
  if (args.has(1)) args.point(1, &mapPoint);
  if (args.has(2)) componentX = args.integer(2);
  if (args.has(3)) componentY = args.integer(3);
  if (args.has(4)) scaleX = clampedFloat(args.number(4), 65535.0);
  if (args.has(5)) scaleY = clampedFloat(args.number(5), 65535.0);
  if (args.has(6)) mode = filterfields::parseDisplacementMode(args.text(6));
  color = scriptColor(args, 7, 8);
}

}  // namespace render
