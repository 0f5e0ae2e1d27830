// Colour transforms and premultiplied colours. The channel arithmetic keeps
// the 16-bit operand and result widths that stored transforms rely on.
#include "render/geometry/Color.h"

#include <cstring>

#include "render/raster/RasterTables.h"

namespace player {

namespace {

// Applies and combines per-channel transforms, each an 8.8 multiplier followed by an addition, and
// converts colours to and from premultiplied form. Single channels go through low16() and
// clampChannel(); the functions for colours, arrays and gradients build on them. Flags of 0 make
// those functions skip the pairs, so code that writes pairs must call colorTransformUpdateFlags()
// before using the transform.
int16_t low16(int32_t v) { return static_cast<int16_t>(v); }

// Values with bits 8-15 clear pass; others clamp by the sign of the 16-bit value.
int32_t clampChannel(int16_t v) {
  // So 300 gives 255 and -5 gives 0, but 40000 has already wrapped to -25536 and gives 0.
  if ((v & 0xff00) == 0) return v;
  return v <= 0 ? 0 : 255;
}

// Inner runs first, so its addition is scaled by the outer multiplier. Outer {128, 10} over inner
// {512, 20} gives 512 × 128 >> 8 = 256 and 10 + (20 × 128 >> 8) = 20.
void foldPairs(ColorTransform* out, const ColorTransform& outer, const ColorTransform& inner) {
  for (int i = 0; i < kColorChannels; ++i) {
    const int32_t m = outer.pairs[i].multiplier, a = outer.pairs[i].addition;
    const int32_t im = inner.pairs[i].multiplier, ia = inner.pairs[i].addition;
    out->pairs[i] = {low16((im * m) >> 8), low16(a + ((ia * m) >> 8))};
  }
  // Taken from the folded pairs, since two scalings can cancel out, as 512 and 128 do.
  colorTransformUpdateFlags(out);
}

}  // namespace

void colorTransformSetIdentity(ColorTransform* xform) {
  xform->flags = 0;
  for (ColorPair& p : xform->pairs) p = {256, 0};
}

void colorTransformUpdateFlags(ColorTransform* xform) {
  int32_t flags = 0;
  for (const ColorPair& p : xform->pairs) {
    if (p.multiplier != 256) flags |= kColorTransformScales;
    if (p.addition != 0) flags |= kColorTransformAdds;
  }
  xform->flags = flags;
}

bool colorTransformIsIdentity(const ColorTransform& xform) {
  ColorTransform identity;
  colorTransformSetIdentity(&identity);
  return colorTransformEquals(xform, identity);
}

// A byte comparison works because the 20 bytes are all fields, without padding; the flags word
// takes part.
bool colorTransformEquals(const ColorTransform& x1, const ColorTransform& x2) {
  return std::memcmp(&x1, &x2, sizeof(ColorTransform)) == 0;
}

// Clamping waits until after the addition: 200 at multiplier 384 is 300, and an addition of -60
// brings it to 240, not 195.
int32_t colorChannelTransform(int32_t c, int32_t multiplier, int32_t addition) {
  return clampChannel(low16(((int32_t(low16(c)) * low16(multiplier)) >> 8) + addition));
}

int32_t colorChannelAdd(int32_t c, int32_t addition) { return clampChannel(low16(c + addition)); }

SRGB colorTransformApply(SRGB* out, const ColorTransform& xform, SRGB colour) {
  if (xform.flags == 0) return *out = colour;
  // Pairs are indexed from alpha, but the result is built in SRGB's memory order, blue first.
  auto channel = [&xform](uint8_t c, int i) {
    return static_cast<uint8_t>(colorChannelTransform(c, xform.pairs[i].multiplier, xform.pairs[i].addition));
  };
  *out = {channel(colour.blue, kBlueChannel), channel(colour.green, kGreenChannel),
          channel(colour.red, kRedChannel), channel(colour.alpha, kAlphaChannel)};
  return *out;
}

void colorTransformApplyToColors(const ColorTransform& xform, RasterColor* colours, int count) {
  if (xform.flags == 0) return;
  // With every multiplier at 256 the product returns the channel unchanged, so adding alone gives
  // the same result.
  const bool scales = xform.flags & kColorTransformScales;
  auto channel = [&xform, scales](uint16_t& c, int i) {
    const ColorPair& p = xform.pairs[i];
    c = static_cast<uint16_t>(scales ? colorChannelTransform(c, p.multiplier, p.addition)
                                     : colorChannelAdd(c, p.addition));
  };
  for (int n = 0; n < count; ++n) {
    RasterColor& rc = colours[n];
    channel(rc.alpha, kAlphaChannel);
    channel(rc.red, kRedChannel);
    channel(rc.green, kGreenChannel);
    channel(rc.blue, kBlueChannel);
  }
}

void colorTransformApplyToGradient(const ColorTransform& xform, GradientStops* stops) {
  if (xform.flags == 0 || stops->numColors == 0) return;
  // The arrays hold 16 stops, so a larger count is cut before the loop indexes them.
  if (stops->numColors > kMaxGradientStops) stops->numColors = kMaxGradientStops;
  for (int i = 0; i < stops->numColors; ++i) colorTransformApply(&stops->colors[i], xform, stops->colors[i]);
}

void colorTransformConcat(ColorTransform* xform, const ColorTransform& inner) {
  if (inner.flags == 0) return;
  if (xform->flags == 0) {
    *xform = inner;
    return;
  }
  const ColorTransform outer = *xform;
  foldPairs(xform, outer, inner);
}

void colorTransformConcatInto(ColorTransform* out, const ColorTransform& outer, const ColorTransform& inner) {
  if (inner.flags == 0) {
    *out = outer;
  } else if (outer.flags == 0) {
    *out = inner;
  } else {
    // Copies, because out may be either operand.
    const ColorTransform o = outer, i = inner;
    foldPairs(out, o, i);
  }
}

void setSolidColor(RasterColor* pixel, uint8_t* blend, const ColorTransform& xform, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t a) {
  *pixel = {b, g, r, a};
  // Runs before the opacity test because it can change alpha, and before premultiplying because it
  // expects plain channels.
  if (xform.flags != 0) colorTransformApplyToColors(xform, pixel, 1);
  if (pixel->alpha == 255) {
    *blend = 0;
    return;
  }
  // Alpha + 1 lets a shift replace the division: at alpha 128, 255 × 129 >> 8 = 128.
  const uint32_t scale = pixel->alpha + 1u;
  pixel->red = static_cast<uint16_t>((pixel->red * scale) >> 8);
  pixel->green = static_cast<uint16_t>((pixel->green * scale) >> 8);
  pixel->blue = static_cast<uint16_t>((pixel->blue * scale) >> 8);
  *blend = 1;
}

SRGB premultiplyColor(SRGB colour, uint8_t alpha) {
  if (alpha == 0) return SRGB::fromWord(0);
  if (alpha == 255) return colour;
  auto scale = [alpha](uint8_t c) {
    // For 200 at alpha 128, x is 25600 and the result (25600 + 100 + 128) >> 8 = 100.
    const uint32_t x = uint32_t(c) * alpha;  // x / 255, rounded
    return static_cast<uint8_t>((x + ((x + 127) >> 8) + 128) >> 8);
  };
  return {scale(colour.blue), scale(colour.green), scale(colour.red), scale(colour.alpha)};
}

SRGB unpremultiplyColor(SRGB colour) {
  if (colour.word() == 0 || colour.alpha == 255) return colour;
  // At alpha 128 the entry is 510, so 64 becomes (32640 + 127) >> 8 = 127. Alpha 0 has entry 0,
  // which turns leftover colour to 0.
  const uint32_t t = unpremultiplyTable()[colour.alpha];
  auto divide = [t](uint8_t c) {
    const uint32_t v = (c * t + 127) >> 8;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
  };
  return {divide(colour.blue), divide(colour.green), divide(colour.red), colour.alpha};
}

const uint32_t* unpremultiplyTable() { return render::initRasterTables().alphaReciprocals; }

}  // namespace player
