// noise, perlinNoise and pixelDissolve. See BitmapNoise.h.
#include "render/bitmap/BitmapNoise.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/bitmap/BitmapNumeric.h"
#include "render/bitmap/PixelCopy.h"
#include "render/geometry/Color.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/REdge.h"

namespace render {

using player::SPOINT;
using player::SRECT;
using player::SRGB;

namespace {

// The alpha is narrowed to a byte, so callers must pass 0 to 255. The alpha bits already in colour
// give way to this argument.
uint32_t premultipliedWord(uint32_t colour, uint32_t alpha) {
  return player::premultiplyColor(SRGB::fromWord(colour), uint8_t(alpha)).word();
}

// --- perlinNoise ---

constexpr int32_t kLatticeSize = 256, kTableSize = 2 * kLatticeSize + 2;
// A multiple of 256, so adding it leaves the cell found by latticeIndex unchanged while moving
// modest negative offsets into positive coordinates.
constexpr double kLatticeOffset = 4096.0;

struct Gradient {
  double x, y;
};

// The lattice permutation and one gradient table per produced channel.
struct PerlinTables {
  // Entries from 256 up repeat the start of the table. octaveNoise adds two values of at most 255
  // each, so its largest index is 510 and needs no second wrap.
  int32_t permutation[kTableSize];
  Gradient gradient[4][kTableSize];
};

// The order of draws decides the picture a seed gives: two draws for each of 256 entries in four
// gradient tables, then 255 for the shuffle. All four tables are filled even when fewer channels
// are produced, so the permutation does not depend on the channel options.
void buildPerlinTables(int32_t seed, PerlinTables* t) {
  int32_t state = normalizeRandomSeed(seed);
  for (auto& table : t->gradient) {
    for (int32_t i = 0; i < kLatticeSize; ++i) {
      t->permutation[i] = i;
      state = parkMillerNext(state);
      const double gx = double(state % (2 * kLatticeSize) - kLatticeSize) / kLatticeSize;
      state = parkMillerNext(state);
      const double gy = double(state % (2 * kLatticeSize) - kLatticeSize) / kLatticeSize;
      const double length = std::sqrt(gx * gx + gy * gy);
      table[i] = {gx / length, gy / length};
    }
  }
  // The partner is picked from all 256 places, not just those up to i. Swapping keeps each value 0
  // to 255 present exactly once.
  for (int32_t i = kLatticeSize - 1; i > 0; --i) {
    state = parkMillerNext(state);
    std::swap(t->permutation[i], t->permutation[state % kLatticeSize]);
  }
  // The last two rounds read entries 256 and 257, which the first two rounds have already written,
  // so the copy must run upwards.
  for (int32_t i = 0; i < kLatticeSize + 2; ++i) {
    t->permutation[kLatticeSize + i] = t->permutation[i];
    for (auto& table : t->gradient) table[kLatticeSize + i] = table[i];
  }
}

// A lattice coordinate taken modulo 256 (non-negative); coordinates that
// are not finite use cell 0, so no script value indexes outside a table.
int32_t latticeIndex(double b) {
  if (!std::isfinite(b)) return 0;
  // fmod keeps the sign of its dividend, so a negative cell needs one more turn: -3 becomes 253.
  double m = std::fmod(b, double(kLatticeSize));
  if (m < 0) m += kLatticeSize;
  return int32_t(m);
}

// Runs from 0 to 1 with zero slope at both ends, which hides the seams between cells; 0.25 gives
// 0.15625.
double sCurve(double t) { return t * t * (3.0 - 2.0 * t); }

// The stitching of one axis: the frequency moved to the nearer of the two
// that tile size pixels exactly.
double stitchFrequency(double f, int32_t size) {
  // Without this exit both candidates would be 0 / 0 or a division by zero.
  if (f == 0.0 || size == 0) return f;
  const double low = std::floor(f * size) / size, high = std::ceil(f * size) / size;
  // Nearness is measured as a ratio. For f = 1/30 and 100 pixels the candidates are 0.03 and 0.04,
  // with ratios 1.11 and 1.2, so 0.03 wins. When low is 0 its ratio is infinite, and the tile gets
  // one whole cell.
  return f / low < high / f ? low : high;
}

// Tile size in lattice cells at the current octave, and the first lattice coordinates beyond the
// tile, kLatticeOffset included.
struct StitchState {
  double width, height, wrapX, wrapY;
};

// The lattice cell and fractions of one axis at coordinate t.
struct AxisCell {
  double b0, b1, r0, r1;
};

// Rounding t - 0.5 acts as a floor except at whole numbers, where ties go to the even neighbour:
// 4097 gives cell 4096 with r0 = 1 and r1 = 0. The noise is the same either way, because the
// weight then falls wholly on the shared corner.
AxisCell axisCell(double t) {
  const double b0 = std::nearbyint(t - 0.5);
  const double r0 = t - b0;
  return {b0, b0 + 1.0, r0, r0 - 1.0};
}

// One octave's noise for each of count channels at lattice position (tx, ty).
void octaveNoise(const PerlinTables& t, double tx, double ty, const StitchState* stitch, int32_t count,
                 double* noise) {
  AxisCell cx = axisCell(tx), cy = axisCell(ty);
  // Corners past the tile's far edge take the gradients of its near edge. With a width of 3 cells
  // wrapX is 4099, so b1 = 4099 becomes 4096, the first column.
  if (stitch) {
    if (cx.b0 >= stitch->wrapX) cx.b0 -= stitch->width;
    if (cx.b1 >= stitch->wrapX) cx.b1 -= stitch->width;
    if (cy.b0 >= stitch->wrapY) cy.b0 -= stitch->height;
    if (cy.b1 >= stitch->wrapY) cy.b1 -= stitch->height;
  }
  const int32_t bx0 = latticeIndex(cx.b0), bx1 = latticeIndex(cx.b1);
  const int32_t by0 = latticeIndex(cy.b0), by1 = latticeIndex(cy.b1);
  // The x cell is hashed first and the y cell added before the second lookup. The channels share
  // these four corner numbers and differ just in the gradient table they read.
  const int32_t i = t.permutation[bx0], j = t.permutation[bx1];
  const int32_t b00 = t.permutation[i + by0], b10 = t.permutation[j + by0];
  const int32_t b01 = t.permutation[i + by1], b11 = t.permutation[j + by1];
  const double sx = sCurve(cx.r0), sy = sCurve(cy.r0);
  for (int32_t c = 0; c < count; ++c) {
    const Gradient* g = t.gradient[c];
    // Each corner contributes its gradient's dot product with the distance to that corner. The
    // pairs are blended along x, then the two results along y.
    double u = g[b00].x * cx.r0 + g[b00].y * cy.r0;
    double v = g[b10].x * cx.r1 + g[b10].y * cy.r0;
    const double a = u + sx * (v - u);
    u = g[b01].x * cx.r0 + g[b01].y * cy.r1;
    v = g[b11].x * cx.r1 + g[b11].y * cy.r1;
    const double b = u + sx * (v - u);
    noise[c] = a + sy * (b - a);
  }
}

}  // namespace

void bitmapNoise(Canvas* canvas, const SRECT& rect, int32_t seed, uint32_t low, uint32_t high,
                 int32_t channelOptions, bool grayscale) {
  if (!canvas) return;
  const SRECT r = rectInsideCanvas(*canvas, rect);
  if (player::rectIsEmpty(r)) return;
  const PixelRows rows = lockPixelRows(canvas, r);
  if (!rows.first) return;
  // low is capped first because std::clamp needs its lower bound not to exceed the upper one; low
  // 300 with high 10 ends as 255 and 255.
  low = std::min(low, 255u);
  high = std::clamp(high, low, 255u);
  // The added 1 makes high reachable: 10 to 12 gives a range of 3.
  const uint32_t range = high - low + 1;
  const bool transparent = canvas->formatCode() == kFormat32Premultiplied;
  int32_t state = normalizeRandomSeed(seed);
  auto draw = [&] {
    state = parkMillerNext(state);
    return low + uint32_t(state) % range;
  };
  // Declared outside the loops so that channels not selected keep these values: colour 0, alpha
  // 255.
  uint32_t red = 0, green = 0, blue = 0, alpha = 255;
  for (int32_t y = r.ymin; y < r.ymax; ++y) {
    uint32_t* pixel = rows.at(r.xmin, y);
    for (int32_t x = r.xmin; x < r.xmax; ++x, ++pixel) {
      if (grayscale) {
        red = green = blue = draw();
      } else {
        if (channelOptions & kNoiseRed) red = draw();
        if (channelOptions & kNoiseGreen) green = draw();
        if (channelOptions & kNoiseBlue) blue = draw();
      }
      const uint32_t colour = 0xFF000000u | red << 16 | green << 8 | blue;
      if (!transparent) {
        *pixel = colour;
        continue;
      }
      // Drawn after the colours and skipped on an opaque canvas, so with kNoiseAlpha set one seed
      // can give different colours on the two formats from the second pixel on.
      if (channelOptions & kNoiseAlpha) alpha = draw();
      *pixel = premultipliedWord(colour, alpha);
    }
  }
  canvas->unlockBits();
}

bool bitmapPerlinNoise(Canvas* canvas, const SRECT& rect, double baseX, double baseY, int32_t numOctaves,
                       int32_t seed, bool stitch, bool fractalNoise, int32_t channelOptions, bool grayscale,
                       std::span<const double> offsetsX, std::span<const double> offsetsY) {
  // A base of 0 gives frequency 0: the coordinate then stays at kLatticeOffset and the noise does
  // not vary along that axis.
  const double frequencyX = baseX != 0.0 ? 1.0 / std::fabs(baseX) : 0.0;
  const double frequencyY = baseY != 0.0 ? 1.0 / std::fabs(baseY) : 0.0;
  if (!canvas) return false;
  const SRECT r = rectInsideCanvas(*canvas, rect);
  if (player::rectIsEmpty(r)) return false;
  const PixelRows rows = lockPixelRows(canvas, r);
  if (!rows.first) return false;
  // With 0 octaves the sums stay 0, which fills selected channels with 127 for fractal noise and 0
  // for turbulence.
  numOctaves = std::clamp(numOctaves, 0, 255);
  auto tables = std::make_unique<PerlinTables>();
  buildPerlinTables(seed, tables.get());

  const bool transparent = canvas->formatCode() == kFormat32Premultiplied;
  const bool makeAlpha = transparent && (channelOptions & kNoiseAlpha);
  // Grayscale needs one colour channel whatever the colour options say. With alpha the total is at
  // most 4, the size of the gradient tables and the per-pixel arrays.
  const int32_t colourCount = grayscale ? 1
                                        : int32_t((channelOptions & kNoiseRed) != 0) +
                                              int32_t((channelOptions & kNoiseGreen) != 0) +
                                              int32_t((channelOptions & kNoiseBlue) != 0);
  const int32_t channelCount = colourCount + int32_t(makeAlpha);

  double fx0 = frequencyX, fy0 = frequencyY;
  StitchState stitch0{};
  const int32_t w = r.xmax - r.xmin, h = r.ymax - r.ymin;
  const bool stitching = stitch && w != 0 && h != 0;
  if (stitching) {
    // The frequencies must be adjusted before the tile is measured. Over 100 pixels, a base of 30
    // becomes 0.03 and the tile is 3 cells wide; nearbyint removes the floating-point remainder.
    fx0 = stitchFrequency(fx0, w);
    fy0 = stitchFrequency(fy0, h);
    stitch0.width = std::nearbyint(fx0 * w);
    stitch0.height = std::nearbyint(fy0 * h);
    stitch0.wrapX = stitch0.width + kLatticeOffset;
    stitch0.wrapY = stitch0.height + kLatticeOffset;
  }
  auto offset = [](std::span<const double> offsets, int32_t o) {
    return size_t(o) < offsets.size() ? offsets[size_t(o)] : 0.0;
  };

  uint32_t red = 0, green = 0, blue = 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* pixel = rows.at(r.xmin, r.ymin + y);
    for (int32_t x = 0; x < w; ++x, ++pixel) {
      double sums[4] = {0, 0, 0, 0}, noise[4];
      double amplitude = 255.0, fx = fx0, fy = fy0;
      // A fresh copy for each pixel, since the octave loop doubles it.
      StitchState s = stitch0;
      for (int32_t o = 0; o < numOctaves; ++o) {
        // x counts from the rectangle's left edge, so the pattern moves with the rectangle.
        // Offsets are in pixels and are scaled by the octave's frequency.
        const double tx = (x + offset(offsetsX, o)) * fx + kLatticeOffset;
        const double ty = fy * (y + offset(offsetsY, o)) + kLatticeOffset;
        octaveNoise(*tables, tx, ty, stitching ? &s : nullptr, channelCount, noise);
        for (int32_t c = 0; c < channelCount; ++c)
          sums[c] += fractalNoise ? amplitude * noise[c] : amplitude * std::fabs(noise[c]);
        if (stitching) {
          // Doubles the tile but not the lattice offset inside the wrap point: 3 cells with wrap
          // 4099 become 6 cells with wrap 4102.
          s.width *= 2;
          s.wrapX = 2 * s.wrapX - kLatticeOffset;
          s.height *= 2;
          s.wrapY = 2 * s.wrapY - kLatticeOffset;
        }
        if (o + 1 < numOctaves) {
          amplitude *= 0.5;
          fx *= 2;
          fy *= 2;
        }
      }
      int32_t values[4] = {0, 0, 0, 0};
      // Fractal sums are signed and get shifted and halved, so -255, 0 and 255 become 0, 127 and
      // 255. Turbulence sums absolute values and needs no shift. Either can leave 0 to 255, hence
      // the clamping below.
      for (int32_t c = 0; c < channelCount; ++c)
        values[c] = fractalNoise ? player::roundToInt(sums[c] + 255.0) >> 1 : player::roundToInt(sums[c]);
      // Values are packed without gaps in red, green, blue order with alpha last, so the reads
      // must follow the order of the channel count.
      int32_t next = 0;
      if (grayscale) {
        red = green = blue = uint32_t(values[next++]);
      } else {
        if (channelOptions & kNoiseRed) red = uint32_t(values[next++]);
        if (channelOptions & kNoiseGreen) green = uint32_t(values[next++]);
        if (channelOptions & kNoiseBlue) blue = uint32_t(values[next++]);
      }
      const int32_t alpha = makeAlpha ? std::clamp(values[next], 0, 255) : 255;
      // Colours are capped at alpha rather than multiplied by it, which keeps the stored word
      // valid as premultiplied: alpha 100 with red 180 stores red 100.
      auto clampColour = [alpha](uint32_t v) { return uint32_t(std::clamp(int32_t(v), 0, alpha)); };
      *pixel = uint32_t(alpha) << 24 | clampColour(red) << 16 | clampColour(green) << 8 | clampColour(blue);
    }
  }
  canvas->unlockBits();
  return true;
}

namespace {

// The feedback masks of maximal-length shift registers by bit count.
constexpr uint32_t kDissolveTaps[33] = {
    0,         0,         0x3,        0x6,        0xC,        0x14,      0x30,     0x60,      0xB8,
    0x110,     0x240,     0x500,      0xCA0,      0x1B00,     0x3500,    0x6000,   0xB400,    0x12000,
    0x20400,   0x72000,   0x90000,    0x140000,   0x300000,   0x420000,  0xD80000, 0x1200000, 0x3880000,
    0x7200000, 0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000};

}  // namespace

int32_t bitmapPixelDissolve(Canvas* source, const SRECT& sourceRect, Canvas* destination,
                            SPOINT destinationPoint, int32_t seed, int32_t numPixels, uint32_t fillColour,
                            RasterPlayer* player) {
  if (!source || !destination || !rectHasArea(sourceRect)) return seed;
  const int32_t format = destination->formatCode();
  if (format == kFormat32Opaque) fillColour |= 0xFF000000u;
  SRECT s = sourceRect;
  SRECT d = copyTargetRect(destinationPoint, sourceRect);
  if (!clipCopyRects(source->width(), source->height(), *destination, &s, &d)) return seed;
  if (format != kFormat32Opaque && format != kFormat32Premultiplied) return seed;
  const int32_t w = s.xmax - s.xmin, h = s.ymax - s.ymin;

  // A source of another format is read through an exact copy in the
  // destination's format.
  std::unique_ptr<Canvas> converted;
  if (source->formatCode() != format) {
    if (!player) return seed;
    converted.reset(player->createBitmapCanvas(w, h, format, 0x100));
    if (!converted) return seed;
    BitmapAccess access;
    bitmapAccessInit(&access, source);
    bitmapCopyPixels(&access, converted.get(), s, {0, 0}, true);
    source = converted.get();
    // The copy holds just the clipped area, so the source rectangle restarts at 0, after the copy
    // has used the old one.
    s = {0, w, 0, h};
  }
  const PixelRows to = lockPixelRows(destination, d);
  if (!to.first) return seed;
  // Within one canvas a single lock serves both sides, matched by the single unlock at the end.
  const PixelRows from = source == destination ? to : lockPixelRows(source, s);
  if (!from.first) {
    destination->unlockBits();
    return seed;
  }
  uint32_t state = uint32_t(seed);
  // The register holds x in its low bits and y above them. A 5 x 3 area needs 3 + 2 bits, so it
  // uses the 5-bit tap 0x14.
  const int32_t bitsW = bitLength(w - 1), bitsH = bitLength(h - 1);
  if (bitsW != 0 && bitsH != 0 && bitsW + bitsH <= 32) {
    const uint32_t tap = kDissolveTaps[bitsW + bitsH];
    const uint32_t xMask = (1u << bitsW) - 1;
    auto handle = [&](int32_t x, int32_t y) {
      if (source == destination) *from.at(s.xmin + x, s.ymin + y) = fillColour;
      else *to.at(d.xmin + x, d.ymin + y) = *from.at(s.xmin + x, s.ymin + y);
    };
    // The register cannot reach state 0 from its cycle, so the corner pixel is handled here, on
    // every call and outside the count, even when numPixels is 0.
    handle(0, 0);
    // State 0 shifts to 0 again and would repeat the corner pixel.
    if (state == 0) state = tap;
    // The register runs through the w * h - 1 other pixels once a period, so
    // a count past that revisits pixels already handled: the walk then ends
    // in the state the full count would reach, after at most two periods.
    const int64_t period = int64_t(w) * h - 1;
    int64_t count = numPixels;
    // For 5 x 3 the period is 14, and a count of 100 becomes 14 + 85 % 14 + 1 = 16: a full round,
    // then the 2 steps that 100 leaves over.
    if (count > period) count = period + (count - period - 1) % period + 1;
    for (int64_t handled = 0; handled < count;) {
      const uint32_t x = state & xMask, y = bitsW < 32 ? state >> bitsW : 0;
      // States outside the area are stepped over without using up the count. For 5 x 3, state 20
      // is pixel (4, 2), 10 is (2, 1), 5 has x = 5 and is skipped.
      if (x < uint32_t(w) && y < uint32_t(h)) {
        handle(int32_t(x), int32_t(y));
        ++handled;
      }
      // Stepping after the pixel is handled leaves the state at the next one to try, so the
      // returned value resumes the walk without repeating the last pixel.
      state = state & 1 ? (state >> 1) ^ tap : state >> 1;
    }
  }
  if (source != destination) source->unlockBits();
  destination->unlockBits();
  return int32_t(state);
}

}  // namespace render
