// Colour transforms, the 32-bit colour SRGB and premultiplied alpha: the
// per-channel scale-and-offset that display objects carry and the render
// pass folds down the tree, and the conversions the bitmap code uses.
//
// Invariants: a transform whose flags are 0 is the identity and its pairs
// are never read; results of every channel operation are clamped to 0-255.
// The reciprocal table is written once (the rasterizer's tables) and only read.
#pragma once

#include <bit>
#include <cstdint>

namespace player {

static_assert(std::endian::native == std::endian::little, "SRGB is laid out blue, green, red, alpha");

// 0xAARRGGBB: in memory blue, green, red, alpha.
struct SRGB {
  uint8_t blue, green, red, alpha;

  static SRGB fromWord(uint32_t argb) { return std::bit_cast<SRGB>(argb); }
  uint32_t word() const { return std::bit_cast<uint32_t>(*this); }
};

// The rasterizer's solid colour: four channels of 0-255 in 16 bits each.
struct RasterColor {
  uint16_t blue, green, red, alpha;
};

// One channel's 8.8 multiplier (256 = 1.0) and its addition in channel units.
struct ColorPair {
  int16_t multiplier, addition;
};

enum ColorChannel : int { kAlphaChannel = 0, kRedChannel, kGreenChannel, kBlueChannel, kColorChannels };

inline constexpr int32_t kColorTransformScales = 1;  // some multiplier is not 256
inline constexpr int32_t kColorTransformAdds = 2;    // some addition is not 0

// Five 32-bit words: the flags, then the pairs of alpha, red, green, blue.
struct ColorTransform {
  int32_t flags;
  ColorPair pairs[kColorChannels];
};
static_assert(sizeof(ColorTransform) == 20);

// A colour transform kept in doubles: a multiplier (1.0 = unchanged) and an
// offset per channel, in the channel order of ColorTransform.
struct DoubleColorPair {
  double multiplier, offset;
};
struct DoubleColorTransform {
  DoubleColorPair pairs[kColorChannels];

  void initIdentity() {
    for (DoubleColorPair& pair : pairs) pair = {1.0, 0.0};
  }
};

// A gradient's colour stops: at most 16 ratios (0-255) and colours.
struct GradientStops {
  uint8_t numColors;
  uint8_t ratios[16];
  SRGB colors[16];
};
inline constexpr int kMaxGradientStops = 16;

void colorTransformSetIdentity(ColorTransform* xform);
void colorTransformUpdateFlags(ColorTransform* xform);
bool colorTransformEquals(const ColorTransform& x1, const ColorTransform& x2);
// Every channel kept as it is (whatever the flags say).
bool colorTransformIsIdentity(const ColorTransform& xform);
int32_t colorChannelTransform(int32_t c, int32_t multiplier, int32_t addition);
int32_t colorChannelAdd(int32_t c, int32_t addition);
SRGB colorTransformApply(SRGB* out, const ColorTransform& xform, SRGB colour);
void colorTransformApplyToColors(const ColorTransform& xform, RasterColor* colours, int count);
void colorTransformApplyToGradient(const ColorTransform& xform, GradientStops* stops);
// xform becomes inner followed by the old xform.
void colorTransformConcat(ColorTransform* xform, const ColorTransform& inner);
// out becomes inner followed by outer; out may be either operand.
void colorTransformConcatInto(ColorTransform* out, const ColorTransform& outer, const ColorTransform& inner);

// The solid colour of a fill through the drawing state's colour transform:
// the rasterizer's fill record embeds pixel and blend, and its
// setSolidColor passes them here. An opaque result sets blend 0; otherwise
// the channels are stored premultiplied and blend is 1.
void setSolidColor(RasterColor* pixel, uint8_t* blend, const ColorTransform& xform, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t a);

// Every byte of colour (its alpha byte included) scaled by alpha / 255.
SRGB premultiplyColor(SRGB colour, uint8_t alpha);
// Red, green and blue divided by the alpha; channels above the alpha (not a
// valid premultiplied colour) clamp to 255.
SRGB unpremultiplyColor(SRGB colour);

// floor(65280 / a), entry 0 = 0: the alpha reciprocals of the rasterizer's
// one-time tables (render/raster/RasterTables.h), filled on first use.
const uint32_t* unpremultiplyTable();

}  // namespace player
