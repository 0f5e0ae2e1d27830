/*
 * Builds a cutoff ramp from the attributes and uses it to turn distance samples into the caller's
 * image. Grey mode maps samples one for one; the sub-pixel modes share one pass that walks rows or
 * columns through strides and carries coverage from pixel to pixel, so a strip must be taken in
 * order. The grid's size and the image's format must already match the mode.
 */
#include "text/glyphcore/ADFCoverage.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

// floor(weight / 1000 x i) in integers, exact for the three weights.
constexpr std::array<int32_t, 256> lumaTable(int32_t weightPerMille) {
  std::array<int32_t, 256> t{};
  for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = weightPerMille * i / 1000;
  return t;
}
constexpr std::array<int32_t, 256> kLumaRed = lumaTable(299);
constexpr std::array<int32_t, 256> kLumaGreen = lumaTable(587);
constexpr std::array<int32_t, 256> kLumaBlue = lumaTable(114);

// The cutoff mapping of one set of attributes.
struct CoverageRamp {
  int32_t out, in;
  int32_t k = 0, o = 0;
  int32_t exponent;

  explicit CoverageRamp(const ADFRenderAttributes* a)
      : out(ADFFloatToFixed(a->outsideCutoff)),
        in(ADFFloatToFixed(a->insideCutoff)),
        exponent(ADFFloatToFixed(a->exponent)) {
    const int32_t span = wrapSub(in, out);
    // Also taken when the cutoffs are equal or reversed. At a span of 2 the scale k, 2^32 / span,
    // would be 2^31 and not fit. Raw cutoffs 10 and 12 give the threshold 11, where d = 11 maps to
    // 0 and 12 to 255.
    if (span < 3) {
      // A hard threshold at the midpoint.
      out = in = static_cast<int32_t>((int64_t(in) + out) >> 1);
      return;
    }
    uint32_t status;
    k = ADFFixedDiv(kFixedOne, span, &status);
    // The products wrap modulo 2^32 by design. Cutoffs of -0.5 and 0.5 give k = 65536 and o =
    // 2^31, so d = 0 yields t = 2^31 and a linear coverage of 127.
    o = wrapMul(wrapNeg(out), k);
  }

  int32_t operator()(int32_t d) const {
    if (d <= out) return 0;
    if (d >= in) return 255;
    // (d - out) / (in - out) as an unsigned fraction of 32 bits.
    const uint32_t t = uint32_t(wrapAdd(wrapMul(d, k), o));
    if (exponent == kFixedOne) return int32_t((t - (t >> 8)) >> 24);
    return int32_t((int64_t(ADFFixedPow(int32_t(t >> 16), exponent)) * 255) >> 16);
  }
};

// The sub-pixel pass over `strips` runs of `length` pixels; each pixel reads
// three samples `sampleStride` apart. `reversed` swaps the outer channels.
void lcdStrips(const int32_t* samples, uint32_t* pixels, const CoverageRamp& ramp,
               const ADFRenderAttributes* a, int32_t strips, int32_t length, size_t stripSamples,
               size_t sampleStride, size_t stripPixels, size_t pixelStride, bool reversed) {
  const bool filter = a->colorFilterOn != 0;
  const int32_t h = ADFFloatToFixed(a->colorFilterStrength);
  // Strength 0 allows a total deviation of 64, strength 0.5 allows 32 and strength 1 none.
  const int32_t threshold = wrapSub(kFixedOne, h) >> 10;
  for (int32_t s = 0; s < strips; ++s) {
    const int32_t* in = samples + size_t(s) * stripSamples;
    uint32_t* out = pixels + size_t(s) * stripPixels;
    int32_t carry = 0;
    for (int32_t p = 0; p < length; ++p, in += 3 * sampleStride, out += pixelStride) {
      const int32_t s0 = in[0], s1 = in[sampleStride], s2 = in[2 * sampleStride];
      // All three channels are 0, so the pixel is left unwritten, but its third sample must still
      // be carried.
      if (carry == 0 && s0 <= ramp.out && s1 <= ramp.out) {
        carry = ramp(s2);
        continue;
      }
      if (carry == 255 && s0 >= ramp.in && s1 >= ramp.in) {
        *out = 0xFFFFFFFFu;
        carry = ramp(s2);
        continue;
      }
      int32_t c[3] = {carry, ramp(s0), ramp(s1)};
      // Equal channels skip the filter because the floored weights fall short of the full value:
      // white would average 76 + 149 + 29 = 254.
      if (filter && !(c[0] == c[1] && c[1] == c[2])) {
        const int32_t avg = kLumaRed[size_t(c[0])] + kLumaGreen[size_t(c[1])] + kLumaBlue[size_t(c[2])];
        const int32_t dev = std::abs(c[0] - avg) + std::abs(c[1] - avg) + std::abs(c[2] - avg);
        if (dev > threshold) {
          // Scales the deviations by threshold / dev. At threshold 32, channels 0, 0, 255 have
          // average 29 and deviation 284, and become 25, 25, 54.
          const int32_t r = ADFReciprocal(uint32_t(dev));
          for (int32_t& x : c) x = avg + shiftRightFloor(int64_t(r) * (x - avg) * threshold, 16);
        }
      }
      if (reversed) std::swap(c[0], c[2]);
      const int32_t alpha = std::max({c[0], c[1], c[2]});
      *out = uint32_t(alpha) << 24 | uint32_t(c[0] & 0xFF) << 16 | uint32_t(c[1] & 0xFF) << 8 |
             uint32_t(c[2] & 0xFF);
      carry = ramp(s2);
    }
  }
}

}  // namespace

int32_t ADFLumaRed(uint32_t i) { return kLumaRed[i & 0xFF]; }
int32_t ADFLumaGreen(uint32_t i) { return kLumaGreen[i & 0xFF]; }
int32_t ADFLumaBlue(uint32_t i) { return kLumaBlue[i & 0xFF]; }

void ADFDistanceToCoverage(const ADFDistanceGrid* grid, const ADFRenderAttributes* attributes, int32_t mode,
                           ADFGlyphImage* image) {
  if (!grid || !attributes || !image || !grid->samples || !image->pixels) return;
  if (mode < kADFCoverageGrey || mode > kADFCoverageLcdVerticalBgr) return;
  const CoverageRamp ramp(attributes);
  const int32_t w = image->width, h = image->height;
  const int32_t* samples = grid->samples;
  if (mode == kADFCoverageGrey) {
    const size_t n = size_t(w) * h;
    for (size_t i = 0; i < n; ++i) image->pixels[i] = uint8_t(ramp(samples[i]));
    return;
  }
  auto* pixels = reinterpret_cast<uint32_t*>(image->pixels);
  const bool reversed = mode == kADFCoverageLcdReversed || mode == kADFCoverageLcdVerticalBgr;
  // Columns step through samples by w: with w = 10, pixel (4, 2) reads samples 64, 74 and 84 and
  // lands at pixels[24].
  if (mode <= kADFCoverageLcdReversed)
    lcdStrips(samples, pixels, ramp, attributes, h, w, size_t(3) * w, 1, size_t(w), 1, reversed);
  else lcdStrips(samples, pixels, ramp, attributes, w, h, 1, size_t(w), 1, size_t(w), reversed);
}

}  // namespace text
