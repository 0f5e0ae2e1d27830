// Colour transforms and premultiplied colours: clamping, flags, folding,
// gradients, the solid fill colour and the reciprocal table.
#include <gtest/gtest.h>

#include "render/geometry/Color.h"

namespace player::test {
namespace {

// Multipliers are in 1/256 units, so 256 means unchanged. The flags are recomputed after the pair
// is replaced because they decide which parts of the pairs get applied.
ColorTransform identityWith(int channel, int16_t multiplier, int16_t addition) {
  ColorTransform x;
  colorTransformSetIdentity(&x);
  x.pairs[channel] = {multiplier, addition};
  colorTransformUpdateFlags(&x);
  return x;
}

TEST(ColorTransform, ChannelClamp) {
  struct Case {
    int32_t c, m, a, result;
  };
  // The result is c·m/256 + a, clamped to 0..255: 200 doubled is 400 and gives 255, 77 - 300 gives
  // 0, and 10 halved plus 3 gives 8.
  const Case cases[] = {{200, 512, 0, 255},  {100, 512, 0, 200}, {77, 256, -300, 0},
                        {255, 256, -300, 0}, {10, 128, 3, 8},    {0, 256, 255, 255}};
  for (const Case& c : cases) EXPECT_EQ(colorChannelTransform(c.c, c.m, c.a), c.result) << c.c << " " << c.m;
  EXPECT_EQ(colorChannelAdd(250, 10), 255);
  EXPECT_EQ(colorChannelAdd(5, -10), 0);
}

TEST(ColorTransform, FlagsAndApply) {
  ColorTransform x;
  colorTransformSetIdentity(&x);
  colorTransformUpdateFlags(&x);
  EXPECT_EQ(x.flags, 0);
  // Flag 2 marks an addition other than 0 and flag 1 a multiplier other than 256; the transform
  // below has one of each, on different channels, and gets 3.
  EXPECT_EQ(identityWith(kBlueChannel, 256, 1).flags, 2);
  ColorTransform both = identityWith(kAlphaChannel, 128, 0);
  both.pairs[kRedChannel].addition = 5;
  colorTransformUpdateFlags(&both);
  EXPECT_EQ(both.flags, 3);

  // Its red multiplier of 0 would wipe out the red channel if it were read.
  ColorTransform ignored = identityWith(kRedChannel, 0, 0);
  ignored.flags = 0;  // pairs of a flags-0 transform are never read
  SRGB out;
  EXPECT_EQ(colorTransformApply(&out, ignored, SRGB::fromWord(0x80C0FFEE)).word(), 0x80C0FFEEu);
  const ColorTransform red = identityWith(kRedChannel, 512, 0);
  // Red 0x64 is 100, doubled to 200 = 0xC8; the other bytes pass through.
  EXPECT_EQ(colorTransformApply(&out, red, SRGB::fromWord(0xFF64C832)).word(), 0xFFC8C832u);
}

TEST(ColorTransform, ConcatAndEquality) {
  ColorTransform outer;
  colorTransformSetIdentity(&outer);
  const ColorTransform inner = identityWith(kGreenChannel, 128, 10);
  colorTransformConcat(&outer, inner);
  EXPECT_TRUE(colorTransformEquals(outer, inner));  // a copy, flags included

  // The first operand is the outer transform, applied last. Its multiplier 512 times the inner 128
  // folds to 256, so only the addition flag remains.
  ColorTransform a = identityWith(kGreenChannel, 512, 4);
  const ColorTransform b = identityWith(kGreenChannel, 128, 10);
  ColorTransform into;
  colorTransformConcatInto(&into, a, b);
  colorTransformConcat(&a, b);
  EXPECT_TRUE(colorTransformEquals(a, into));
  EXPECT_EQ(a.pairs[kGreenChannel].multiplier, 256);
  EXPECT_EQ(a.pairs[kGreenChannel].addition, 24);  // 4 + 10·2
  EXPECT_EQ(a.flags, 2);
  // Applying the folded transform equals applying inner, then outer.
  SRGB once, twice, folded;
  // The outer transform is built afresh because a now holds the folded one. Green 0x60 = 96 goes
  // to 48 + 10 = 58 and then 116 + 4 = 120; folded, it is 96 + 24 = 120.
  const ColorTransform outerGreen = identityWith(kGreenChannel, 512, 4);
  colorTransformApply(&once, b, SRGB::fromWord(0xFF406080));
  colorTransformApply(&twice, outerGreen, once);
  colorTransformApply(&folded, a, SRGB::fromWord(0xFF406080));
  EXPECT_EQ(folded.word(), twice.word());
}

TEST(ColorTransform, GradientOfTwentyStopsKeepsSixteen) {
  GradientStops stops = {};
  // The count exceeds the sixteen stops that are kept, so the call must cut it before looping and
  // store the reduced value. Red then rises by 16, from 0x80 to 0x90.
  stops.numColors = 20;
  for (SRGB& c : stops.colors) c = SRGB::fromWord(0xFF808080);
  colorTransformApplyToGradient(identityWith(kRedChannel, 256, 16), &stops);
  EXPECT_EQ(stops.numColors, 16);
  for (const SRGB& c : stops.colors) EXPECT_EQ(c.word(), 0xFF908080u);
}

TEST(ColorTransform, SolidColor) {
  RasterColor pixel;
  // Starting at 9, a value neither call yields, shows that the blend flag is really written.
  uint8_t blend = 9;
  ColorTransform none;
  colorTransformSetIdentity(&none);
  setSolidColor(&pixel, &blend, none, 255, 10, 20, 128);
  EXPECT_EQ(pixel.red, 128);  // premultiplied by (alpha + 1) / 256
  EXPECT_EQ(pixel.alpha, 128);
  EXPECT_EQ(blend, 1);
  // Alpha 100 + 200 clamps to 255, which makes the fill opaque: the colour is kept and blending is
  // turned off.
  setSolidColor(&pixel, &blend, identityWith(kAlphaChannel, 256, 200), 1, 2, 3, 100);
  EXPECT_EQ(pixel.alpha, 255);
  EXPECT_EQ(pixel.red, 1);
  EXPECT_EQ(blend, 0);
  // The first initializer is blue, so 10 becomes 20 and 250 clamps to 255.
  RasterColor colours[2] = {{10, 20, 30, 40}, {250, 0, 0, 0}};
  colorTransformApplyToColors(identityWith(kBlueChannel, 256, 10), colours, 2);  // additions only
  EXPECT_EQ(colours[0].blue, 20);
  EXPECT_EQ(colours[1].blue, 255);
}

TEST(Premultiply, RoundTrip) {
  // Each channel is scaled by (128 + 1)/256 and truncated: 0x80 gives 64.5 and so 0x40, 0xC0 gives
  // 96.75 and so 0x60.
  EXPECT_EQ(premultiplyColor(SRGB::fromWord(0xFF8040C0), 128).word(), 0x80402060u);
  EXPECT_EQ(premultiplyColor(SRGB::fromWord(0xFF8040C0), 0).word(), 0u);
  EXPECT_EQ(premultiplyColor(SRGB::fromWord(0xFF8040C0), 255).word(), 0xFF8040C0u);
  // The trip back is not exact: 0x40 · 255/128 is 127.5 and yields 0x7F where the original had
  // 0x80.
  EXPECT_EQ(unpremultiplyColor(SRGB::fromWord(0x80402060)).word(), 0x807F40BFu);
  EXPECT_EQ(unpremultiplyColor(SRGB::fromWord(0)).word(), 0u);
  EXPECT_EQ(unpremultiplyColor(SRGB::fromWord(0xFF123456)).word(), 0xFF123456u);
  // Channels above the alpha are not premultiplied colours: they clamp
  // without disturbing their neighbours.
  EXPECT_EQ(unpremultiplyColor(SRGB::fromWord(0x10FF0804)).word(), 0x10FF7F40u);
}

}  // namespace
}  // namespace player::test
