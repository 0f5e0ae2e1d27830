// Run compositing, blend modes, colour-transform tables, fill run
// procedures, blend layers, edge pixels and video-frame runs. See Composite.h.
#include "render/raster/Composite.h"

#include <algorithm>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Check.h"
#include "render/raster/DensityFill.h"
#include "render/raster/RasterContext.h"

namespace render {

// --- normal compositing ---

namespace {

// The low byte of each of the four 16-bit lanes of a run pixel, where a channel of 0..255 lives.
constexpr uint64_t kLaneMask = 0x00FF00FF00FF00FFull;

// The memcpy reads the four lanes as one word without breaking the aliasing rules. wordPixel is
// its inverse, so the arithmetic in between need not know which lane is which.
uint64_t pixelWord(const RunPixel& p) {
  uint64_t w;
  std::memcpy(&w, &p, sizeof w);
  return w;
}

RunPixel wordPixel(uint64_t w) {
  RunPixel p;
  std::memcpy(&p, &w, sizeof p);
  return p;
}

// S + ((D * (256 - a)) >> 8) in every lane of one pixel at once: each lane
// product stays below 2^16, so no lane carries into its neighbour.
uint64_t overWord(uint64_t s, uint64_t d, uint32_t a) {
  // With a premultiplied source, no channel above a, the sum stays within 255: a = 128 over a
  // destination of 255 gives at most 128 + 127. Larger channels wrap at the mask instead of
  // saturating.
  return (s + (((d * (256 - a)) >> 8) & kLaneMask)) & kLaneMask;
}

// The same formula for a single lane, used where pixels are handled channel by channel. It must
// round exactly like overWord, or runs and edge pixels would differ by a step.
uint16_t overLane(uint32_t s, uint32_t d, uint32_t a) {
  return uint16_t((s + ((d * (256 - a)) >> 8)) & 0xFF);
}

// overWord on a canvas word 0xAARRGGBB: the colour's lanes split into
// blue and red (s02) and green and alpha (s13), each 0..255 at bits 0 and 16.
[[gnu::always_inline]] inline uint32_t overPacked(uint32_t s02, uint32_t s13, uint32_t k, uint32_t w) {
  // k is 256 - alpha, at most 256. Each product then fits its 16 bits, so two channels share one
  // multiplication without touching each other.
  const uint32_t d02 = w & 0x00FF00FFu, d13 = (w >> 8) & 0x00FF00FFu;
  const uint32_t r02 = (s02 + (((d02 * k) >> 8) & 0x00FF00FFu)) & 0x00FF00FFu;
  const uint32_t r13 = (s13 + (((d13 * k) >> 8) & 0x00FF00FFu)) & 0x00FF00FFu;
  return r02 | r13 << 8;
}

// One colour prepared for repeated use: the two packed halves and the factor for the scalar loop,
// and the original lanes from which the SSE2 loop builds its vectors.
struct PackedColour {
  uint32_t s02, s13, k;
  RunPixel lanes;
};

// False when a lane lies beyond 0..255 (the packed form assumes bytes).
bool packColour(const RunPixel& c, PackedColour* out) {
  // ORing the lanes tests all four at once: a bit above the eighth in one of them shows in the
  // result.
  if ((c.blue | c.green | c.red | c.alpha) > 0xFF) return false;
  *out = {uint32_t(c.blue) | uint32_t(c.red) << 16, uint32_t(c.green) | uint32_t(c.alpha) << 16,
          256u - c.alpha, c};
  return true;
}

// The colours, first to last, composited over each of the n canvas words at p.
void overPackedRow(uint32_t* p, int32_t n, const PackedColour* colours, int32_t count) {
  // A colour of alpha 0 is not skipped. Its factor is 256, so the destination is kept and the
  // colour's own lanes are added, just as compositeColorOver does.
  int32_t i = 0;
#if defined(__SSE2__)
  // Four words a step in 16-bit lanes: overPacked's arithmetic, lane for
  // lane. Each colour's lanes and factor are made into vectors once.
  if (n >= 4) {
    // Room for 255 colours, so callers must not pass more; compositeSolidStackInPlace checks this
    // before it calls.
    __m128i lanes[255], factors[255];
    for (int32_t j = 0; j < count; ++j) {
      const RunPixel& c = colours[j].lanes;
      // Arguments run from the highest lane down, which puts blue lowest, matching the byte order
      // of a canvas word after unpacking.
      lanes[j] = _mm_set_epi16(int16_t(c.alpha), int16_t(c.red), int16_t(c.green), int16_t(c.blue),
                               int16_t(c.alpha), int16_t(c.red), int16_t(c.green), int16_t(c.blue));
      factors[j] = _mm_set1_epi16(int16_t(colours[j].k));
    }
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
    // The row may start at any pixel, hence the unaligned load and store.
    for (; i + 4 <= n; i += 4) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      __m128i lo = _mm_unpacklo_epi8(w, zero), hi = _mm_unpackhi_epi8(w, zero);
      // Each colour needs the result of the one before it, so the colours form the inner loop.
      // Four words stay in registers through the whole stack and are loaded and stored once.
      for (int32_t j = 0; j < count; ++j) {
        lo = _mm_and_si128(_mm_add_epi16(lanes[j], _mm_srli_epi16(_mm_mullo_epi16(lo, factors[j]), 8)), low);
        hi = _mm_and_si128(_mm_add_epi16(lanes[j], _mm_srli_epi16(_mm_mullo_epi16(hi, factors[j]), 8)), low);
      }
      // Every lane has just been masked to 0..255, so the saturating pack changes nothing.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  // Takes the last one to three words, or the whole row when it is shorter than four or SSE2 is
  // absent.
  for (; i < n; ++i) {
    uint32_t w = p[i];
    for (int32_t j = 0; j < count; ++j) w = overPacked(colours[j].s02, colours[j].s13, colours[j].k, w);
    p[i] = w;
  }
}

}  // namespace

void compositeOver(const RunPixel* src, RunPixel* dst, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Two pixels a step. Alpha 255 needs no case of its own (D * 1 >> 8 is 0
  // for lanes of 0..255); alpha 0 keeps the destination.
  const __m128i k256 = _mm_set1_epi16(256), low = _mm_set1_epi16(0xFF), zero = _mm_setzero_si128();
  for (; i + 2 <= count; i += 2) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // Copies lane 3, the alpha, over all four lanes of each of the two pixels.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k256, a)), 8);
    const __m128i over = _mm_and_si128(_mm_add_epi16(s, scaled), low);
    // A lane mask for pixels of alpha 0. Without it their colour lanes, if not zero, would be
    // added to the destination, and the scalar loop below, which skips them, would give another
    // result.
    const __m128i keep = _mm_cmpeq_epi16(a, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, over)));
  }
#endif
  // Handles the odd last pixel after the SSE2 loop, or the whole run without it.
  for (; i < count; ++i) {
    const uint32_t a = src[i].alpha;
    if (a == 0) continue;
    if (a == 255) {
      dst[i] = src[i];
      continue;
    }
    dst[i] = wordPixel(overWord(pixelWord(src[i]), pixelWord(dst[i]), a));
  }
}

// The same result as compositeOver, one lane at a time. Any change to the rounding or to the cases
// of alpha 0 and 255 has to be made in both.
void compositeOverReference(const RunPixel* src, RunPixel* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const RunPixel s = src[i], d = dst[i];
    const uint32_t a = s.alpha;
    if (a == 0) continue;
    if (a == 255) {
      dst[i] = s;
      continue;
    }
    dst[i] = {overLane(s.blue, d.blue, a), overLane(s.green, d.green, a), overLane(s.red, d.red, a),
              overLane(s.alpha, d.alpha, a)};
  }
}

void compositeColorOver(const RunPixel& colour, RunPixel* dst, int32_t count) {
  // Scales every lane by 256 once for the whole run, which needs lanes of at most 255.
  const uint64_t s = pixelWord(colour) << 8;
  // Alpha has no special cases here: 255 leaves a factor of 1, which shifts the destination out to
  // 0, while alpha 0 keeps the destination and still adds the colour's lanes. compositeOver skips
  // such a pixel, so the two are not interchangeable there.
  const uint32_t k = 256 - colour.alpha;
  for (int32_t i = 0; i < count; ++i) {
    // (S * 256 + D * (256 - a)) >> 8 lane by lane; the sum stays below 2^17
    // per lane, so lanes are computed apart.
    const uint64_t d = pixelWord(dst[i]);
    // Lanes 0 and 2 sit in 32-bit fields with room for the 17-bit sums; the next line does lanes 1
    // and 3. With S = 100, D = 200 and alpha 128 the sum is 25600 + 25600, which comes out as 200.
    const uint64_t lo = ((s & 0x0000FFFF0000FFFFull) + (d & 0x0000FFFF0000FFFFull) * k) >> 8;
    const uint64_t hi = (((s >> 16) & 0x0000FFFF0000FFFFull) + ((d >> 16) & 0x0000FFFF0000FFFFull) * k) >> 8;
    dst[i] = wordPixel((lo & 0x000000FF000000FFull) | (hi & 0x000000FF000000FFull) << 16);
  }
}

void compositeOverWords(const uint32_t* src, RunPixel* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const RunPixel s = unpackRunPixel(src[i]);
    compositeOver(&s, &dst[i], 1);
  }
}

// --- blend modes ---

namespace {

// Alpha of two overlapping covers: what the source leaves open is filled by the destination. An
// opaque destination stays opaque without the division.
int32_t overAlpha(int32_t sa, int32_t da) { return da != 255 ? sa + div255(da * (255 - sa)) : 255; }

// Lighten and darken compare these two terms.
int32_t firstTerm(int32_t sc, int32_t dc, int32_t sa) { return sc + div255(dc * (255 - sa)); }

// The overlay and hard-light formulas; which one is chosen is the mode's.
int32_t multiplyLike(int32_t sc, int32_t dc, int32_t sa, int32_t da) {
  // With both alphas at 255 this reduces to 2 * sc * dc / 255, the dark half of the two formulas.
  return div255(sc * (2 * dc - da + 255) + dc * (255 - sa));
}
int32_t screenLike(int32_t sc, int32_t dc, int32_t sa, int32_t da) {
  return sc + dc - div255(da * (sa - sc) + dc * (2 * sc - sa) + 255);
}

// Channels are premultiplied, and so are the results. A result may leave 0..255, so callers clamp
// it. Mode is a compile-time constant, and only the chosen formula remains in each instance.
template <uint8_t Mode>
int32_t blendLane(int32_t sc, int32_t dc, int32_t sa, int32_t da) {
  if constexpr (Mode == kBlendMultiply) return div255(sc * (255 - da + dc) + dc * (255 - sa));
  if constexpr (Mode == kBlendScreen) return div255(255 * (sc + dc) - sc * dc);
  if constexpr (Mode == kBlendLighten) return std::max(firstTerm(sc, dc, sa), firstTerm(dc, sc, da));
  if constexpr (Mode == kBlendDarken) return std::min(firstTerm(sc, dc, sa), firstTerm(dc, sc, da));
  if constexpr (Mode == kBlendDifference) return div255(255 * (sc + dc) - 2 * std::min(sa * dc, da * sc));
  if constexpr (Mode == kBlendAdd) return std::min(255, dc + sc);
  if constexpr (Mode == kBlendSubtract) return std::max(0, dc - sc);
  if constexpr (Mode == kBlendInvert) return div255(255 * (dc + sa) - 2 * dc * sa);
  if constexpr (Mode == kBlendAlpha) return div255(sa * dc);
  if constexpr (Mode == kBlendErase) return div255(dc * (255 - sa));
  // Overlay decides by the destination channel, hard light below by the source channel. The
  // threshold is half the alpha of that side because a premultiplied channel ranges up to its
  // alpha, not up to 255.
  if constexpr (Mode == kBlendOverlay)
    return dc <= (da >> 1) ? multiplyLike(sc, dc, sa, da) : screenLike(sc, dc, sa, da);
  if constexpr (Mode == kBlendHardLight)
    return sc <= (sa >> 1) ? multiplyLike(sc, dc, sa, da) : screenLike(sc, dc, sa, da);
  // Reached only by a mode without a formula.
  return 0;
}

template <uint8_t Mode>
int32_t blendAlpha(int32_t sa, int32_t da) {
  // Adding and subtracting both add the alphas: subtracting takes colour away but never cover.
  if constexpr (Mode == kBlendAdd || Mode == kBlendSubtract) return std::min(255, da + sa);
  if constexpr (Mode == kBlendAlpha) return div255(sa * da);
  // Erase keeps the part of the destination's alpha that the source does not cover; the colour
  // lanes shrink by the same factor, so the pixel stays premultiplied.
  if constexpr (Mode == kBlendErase) return div255(da * (255 - sa));
  return overAlpha(sa, da);
}

uint16_t lane8(int32_t v) { return uint16_t(std::clamp(v, 0, 255)); }

template <uint8_t Mode>
RunPixel blendOne(const RunPixel& s, const RunPixel& d) {
  const int32_t sa = s.alpha, da = d.alpha;
  auto lane = [sa, da](int32_t sc, int32_t dc) { return lane8(blendLane<Mode>(sc, dc, sa, da)); };
  RunPixel out;
  out.red = lane(s.red, d.red);
  out.green = lane(s.green, d.green);
  out.blue = lane(s.blue, d.blue);
  out.alpha = lane8(blendAlpha<Mode>(sa, da));
  return out;
}

template <uint8_t Mode>
void blendLoop(const RunPixel* src, RunPixel* dst, int32_t count, bool single) {
  if (single) {
    // The single colour is copied before the loop writes anything, and only src[0] is read.
    const RunPixel s = src[0];
    for (int32_t i = 0; i < count; ++i) dst[i] = blendOne<Mode>(s, dst[i]);
    return;
  }
  for (int32_t i = 0; i < count; ++i) dst[i] = blendOne<Mode>(src[i], dst[i]);
}

using BlendLoop = void (*)(const RunPixel*, RunPixel*, int32_t, bool);

// Compares mode with each value from kBlendMultiply upwards and picks the matching instance. A
// mode outside the sequence gives null, which is why the caller tests the range before calling the
// result.
template <uint8_t... Modes>
constexpr BlendLoop blendLoopOf(uint8_t mode, std::integer_sequence<uint8_t, Modes...>) {
  BlendLoop loop = nullptr;
  ((mode == Modes + kBlendMultiply ? (loop = blendLoop<Modes + kBlendMultiply>) : loop), ...);
  return loop;
}

// Add in every lane of a pixel at once: lane sums stay below 512, so bit 8
// of a lane says it passed 255 and the lane saturates to 255.
uint64_t addWord(uint64_t s, uint64_t d) {
  const uint64_t sum = s + d;
  // 200 + 100 = 300 has bit 8 set, which becomes 0xFF in that lane and so gives 255; 100 + 50 has
  // it clear and stays 150.
  return (sum | ((sum >> 8) & 0x0001000100010001ull) * 0xFF) & kLaneMask;
}

void addLoop(const RunPixel* src, RunPixel* dst, int32_t count, bool single) {
  // src[0] is read even when single is false or count is 0, so src must point to at least one
  // pixel.
  const uint64_t one = pixelWord(src[0]);
  for (int32_t i = 0; i < count; ++i)
    dst[i] = wordPixel(addWord(single ? one : pixelWord(src[i]), pixelWord(dst[i])));
}

// Runs the shader over the run four pixels at a time, then the rest.
void shaderBlend(FillShader* shader, const RunPixel* src, RunPixel* dst, int32_t count, bool single) {
  // For ten pixels the shader gets eight in rows of four and then two in a row of two. A run
  // shorter than four makes only the second call.
  const int32_t whole = count & ~3;
  if (whole > 0) shader->runBlend(dst, src, single, whole, 4);
  if (whole < count)
    shader->runBlend(dst + whole, single ? src : src + whole, single, count - whole, count - whole);
}

}  // namespace

void blendRuns(const RunPixel* src, RunPixel* dst, int32_t count, uint8_t mode, bool singleColor,
               FillShader* shader) {
  // Addition has a word-at-a-time loop. The per-lane version of this mode is reached only through
  // blendRunsReference.
  if (mode == kBlendAdd) return addLoop(src, dst, count, singleColor);
  // Covers every mode without a formula, including the shader mode when no shader object is given:
  // these composite as a normal fill.
  const bool normal = (mode < kBlendMultiply || mode > kBlendHardLight) && !(mode == kBlendShader && shader);
  // A single colour must not take this way: src then holds one pixel, and compositeOver would read
  // count of them.
  if (normal && !singleColor) return compositeOver(src, dst, count);
  blendRunsReference(src, dst, count, mode, singleColor, shader);
}

void blendRunsReference(const RunPixel* src, RunPixel* dst, int32_t count, uint8_t mode, bool singleColor,
                        FillShader* shader) {
  // The shader test comes before the range test, so the mode counts as a shader blend only if a
  // shader is present.
  if (mode == kBlendShader && shader) return shaderBlend(shader, src, dst, count, singleColor);
  if (mode >= kBlendMultiply && mode <= kBlendHardLight) {
    blendLoopOf(mode, std::make_integer_sequence<uint8_t, kBlendHardLight - kBlendMultiply + 1>())(
        src, dst, count, singleColor);
    return;
  }
  if (singleColor) return compositeColorOver(src[0], dst, count);
  compositeOverReference(src, dst, count);
}

// One pixel, but passed as a run and not as a single colour, so in normal modes a source of alpha
// 0 leaves the destination as it is.
void blendPixel(const RunPixel& src, RunPixel* dst, uint8_t mode, FillShader* shader) {
  blendRuns(&src, dst, 1, mode, false, shader);
}

// --- colour-transform tables ---

namespace {

using player::kAlphaChannel;
using player::kBlueChannel;
using player::kGreenChannel;
using player::kRedChannel;

// An alpha-only transform: colours unchanged, nothing added, alpha scaled
// by a multiplier of 0..256 (negative ones go through the clamping tables).
bool isAlphaScale(const ColorTransform& t) {
  // A multiplier of 256 stands for one, since products are shifted right by 8.
  for (int c : {kRedChannel, kGreenChannel, kBlueChannel})
    if (t.pairs[c].multiplier != 256) return false;
  for (const player::ColorPair& p : t.pairs)
    if (p.addition != 0) return false;
  const int32_t am = t.pairs[kAlphaChannel].multiplier;
  return am >= 0 && am <= 256;
}

void fillLookupTables(const ColorTransform& t, ColorTransformTable* table) {
  // Transforms are indexed by channel constants, tables by lane. This list maps one to the other,
  // in the blue, green, red, alpha order of RunPixel.
  const int order[4] = {kBlueChannel, kGreenChannel, kRedChannel, kAlphaChannel};
  for (int i = 0; i < 4; ++i) {
    table->multipliers[i] = t.pairs[order[i]].multiplier;
    table->additions[i] = t.pairs[order[i]].addition;
  }
  uint8_t* lanes[4] = {table->blue, table->green, table->red, table->alpha};
  for (int i = 0; i < 4; ++i) buildChannelTable(table->multipliers[i], table->additions[i], lanes[i]);
  // A fully transparent input stays transparent even when the transform adds alpha. The
  // unpremultiplying path also relies on it, as it then never looks up a reciprocal for alpha 0.
  table->alpha[0] = 0;
}

// Sets only the mode and the alpha multiplier; the byte tables stay zero, and this mode does not
// read them. The caller takes ownership.
ColorTransformTable* alphaScaleTable(const ColorTransform& t) {
  auto* table = new ColorTransformTable();
  table->mode = kTableAlphaScale;
  table->multipliers[3] = t.pairs[kAlphaChannel].multiplier;
  return table;
}

}  // namespace

void buildChannelTable(int32_t multiplier, int32_t addition, uint8_t* table) {
  for (int32_t i = 0; i < 256; ++i) {
    // Multipliers are in 1/256 and additions in whole steps. Multiplier 128 and addition 10 map
    // 200 to (2560 + 25600) >> 8 = 110. Results below zero become 0, and those of 65536 or more
    // become 255.
    const int32_t v = addition * 256 + i * multiplier;
    table[i] = v < 0 ? 0 : v >= 65536 ? 255 : uint8_t(v >> 8);
  }
}

void buildLayerTransformTable(LayerRecord* record, int32_t index) {
  LayerTransform* layer = record->transforms[index];
  // The table is built on first use and then kept, so a later change to the transform has no
  // effect while the table exists. A transform without flags gets no table, which callers read as
  // nothing to apply.
  if (!layer || layer->transform.flags == 0 || layer->table) return;
  if (isAlphaScale(layer->transform)) {
    layer->table.reset(alphaScaleTable(layer->transform));
    return;
  }
  layer->table = std::make_unique<ColorTransformTable>();
  // Every layer transform that is more than an alpha scale works on straight colours, whatever its
  // alpha terms are.
  layer->table->mode = kTableUnpremultiply;
  fillLookupTables(layer->transform, layer->table.get());
}

void buildFillTransformTable(const ColorTransform& transform, int32_t movieVersion,
                             ColorTransformTable** table, uint8_t straight) {
  // The old table is freed first, so *table must be null or come from new. Every early return
  // below then leaves null, meaning that the fill has no transform.
  delete *table;
  *table = nullptr;
  if (transform.flags == 0) return;
  if (movieVersion >= 7 && isAlphaScale(transform)) {
    // With an alpha multiplier of 256 as well, the transform changes nothing, and no table is
    // made.
    if (transform.pairs[kAlphaChannel].multiplier != 256) *table = alphaScaleTable(transform);
    return;
  }
  auto* made = new ColorTransformTable();
  const player::ColorPair alpha = transform.pairs[kAlphaChannel];
  // A transform that can lower alpha forces the unpremultiplying mode; otherwise the mode the
  // caller passed as straight is used. Before version 7 pure alpha scales also come through here.
  made->mode = alpha.multiplier < 256 || alpha.addition < 0 ? uint8_t(kTableUnpremultiply) : straight;
  fillLookupTables(transform, made);
  *table = made;
}

void applyColorTransformToRun(const ColorTransformTable& table, RunPixel* run, int32_t count) {
  switch (table.mode) {
    // Looks the channels up as they are stored, without dividing by alpha. The masks keep every
    // index within the 256 entries.
    case kTableLookup:
      for (int32_t i = 0; i < count; ++i) {
        RunPixel& p = run[i];
        p = {table.blue[p.blue & 0xFF], table.green[p.green & 0xFF], table.red[p.red & 0xFF],
             table.alpha[p.alpha & 0xFF]};
      }
      return;
    case kTableAlphaScale: {
      const int32_t m = table.multipliers[3];
      // One factor for all four lanes keeps a premultiplied pixel premultiplied, with no division:
      // a multiplier of 128 turns a lane of 200 into 100.
      auto scale = [m](uint16_t lane) { return uint16_t(((lane * m) >> 8) & 0xFF); };
      for (int32_t i = 0; i < count; ++i) {
        RunPixel& p = run[i];
        p = {scale(p.blue), scale(p.green), scale(p.red), scale(p.alpha)};
      }
      return;
    }
    default: {
      const uint32_t* reciprocals = initRasterTables().alphaReciprocals;
      for (int32_t i = 0; i < count; ++i) {
        RunPixel& p = run[i];
        const uint32_t a = p.alpha & 0xFF, na = table.alpha[a];
        // No alpha is left, so the colours must go to zero too to stay premultiplied.
        if (na == 0) {
          p = {0, 0, 0, 0};
          continue;
        }
        // Channels above their alpha are not premultiplied colours; they
        // clamp rather than wrap.
        auto lane = [&](uint16_t c, const uint8_t* lookup) {
          uint32_t straightC = c & 0xFF;
          // Divides the channel by its alpha through the reciprocal table, so that the lookup sees
          // the straight colour. At alpha 255 the stored channel is already straight.
          if (a < 255) straightC = std::min<uint32_t>(255, (straightC * reciprocals[a]) >> 8);
          // Multiplies by the new alpha again. na + 1 makes 255 exact, and no channel can exceed
          // na. For an alpha halved from 255 to 127, a looked-up 200 becomes (200 * 128) >> 8 =
          // 100.
          return uint16_t((lookup[straightC] * (na + 1)) >> 8);
        };
        p = {lane(p.blue, table.blue), lane(p.green, table.green), lane(p.red, table.red), uint16_t(na)};
      }
      return;
    }
  }
}

// Walks the transforms that apply to a run. The caller starts with an iterator of 0 and repeats
// until null comes back; after that further calls also return null.
const ColorTransformTable* nextLayerTransform(LayerRecord* record, int32_t* iterator) {
  if (!record) return nullptr;
  const int32_t current = record->current & 0x7F;
  // Outside compositing only the current layer is asked, once.
  const bool inUse = record->current & kLayerInUse;
  // In use, the iterator is the offset from the current layer at which to go on. With current 1
  // and the first table at layer 2, it becomes 2 and the next search starts at 3.
  const int32_t start = inUse ? current + *iterator : (*iterator == 0 ? current : record->count);
  const int32_t end = inUse ? record->count : std::min<int32_t>(current + 1, record->count);
  for (int32_t k = start; k < end; ++k) {
    // Tables are made when first asked for, so a layer has none until a run needs it.
    buildLayerTransformTable(record, k);
    LayerTransform* layer = record->transforms[k];
    if (!layer || !layer->table) continue;
    *iterator = k - current + 1;
    return layer->table.get();
  }
  *iterator = record->count;
  return nullptr;
}

// --- fill run procedures ---

void finishFillRun(RColor* colour, RunPixel* work, RunPixel* run, int32_t count, bool singleColor) {
  // Layer transforms concern only blends from kBlendLayer on. They are applied to work in place,
  // so callers hand over a copy they can lose.
  if (colour->blend >= kBlendLayer) {
    int32_t iterator = 0;
    // For a single colour, work is one pixel long, so just that pixel is transformed.
    const int32_t tableCount = singleColor ? 1 : count;
    while (const ColorTransformTable* table = nextLayerTransform(colour->layerRecord, &iterator))
      applyColorTransformToRun(*table, work, tableCount);
    return blendRuns(work, run, count, colour->blend, singleColor, colour->shader);
  }
  // In normal modes too, the two forms differ for a source of alpha 0: the single colour adds its
  // lanes, while the run leaves the pixel alone.
  if (singleColor) return compositeColorOver(work[0], run, count);
  compositeOver(work, run, count);
}

void solidSpanProcedure(RColor* colour, int32_t x1, int32_t x2, int32_t flag) {
  RasterContext* context = colour->context();
  // 32-bit canvases store the packed pixel itself: one fill of the row.
  if (context->m_ownWrites32)
    return context->m_spans.solid(context, x1, x2, packRunPixel(colour->pixel), flag);
  alignas(16) RunPixel work[kMaxRun];
  // Filled once, no longer than the span, and reused for every chunk. Nothing is read from the
  // canvas: the span replaces what was there.
  std::fill_n(work, std::min(kMaxRun, x2 - x1), colour->pixel);
  for (int32_t x = x1; x < x2; x += kMaxRun)
    context->m_spans.write(context, x, std::min(x2, x + kMaxRun), work, flag);
}

void solidRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  // A copy, because layer transforms overwrite it; applied to the colour itself they would build
  // up from run to run.
  RunPixel work = colour->pixel;
  finishFillRun(colour, &work, run, x2 - x1, true);
}

void gradientRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  PLUMO_DCHECK(x2 - x1 <= kMaxRun);
  // The buffer holds kMaxRun pixels, so callers must cut longer spans before they get here.
  alignas(16) RunPixel work[kMaxRun];
  gradientRun(colour, x1, x2, work);
  finishFillRun(colour, work, run, x2 - x1, false);
}

void shaderRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  PLUMO_DCHECK(x2 - x1 <= kMaxRun);
  alignas(16) RunPixel work[kMaxRun];
  shaderRun(colour, x1, x2, work);
  finishFillRun(colour, work, run, x2 - x1, false);
}

namespace {

// The order matters: the fill's own transform comes first, and finishFillRun then applies the
// layer transforms and blends. Without a sampler the run is left unchanged.
void sampledRun(RColor* colour, SampleProcedure sample, const ColorTransformTable* table, int32_t x1,
                int32_t x2, RunPixel* run) {
  if (!sample) return;
  PLUMO_DCHECK(x2 - x1 <= kMaxRun);
  alignas(16) RunPixel work[kMaxRun];
  sample(colour, x1, x2, work);
  if (table) applyColorTransformToRun(*table, work, x2 - x1);
  finishFillRun(colour, work, run, x2 - x1, false);
}

}  // namespace

void bitmapRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  // The direct path returns true when it has done the whole run. Otherwise the run is sampled into
  // a buffer first, and a fill without a cache paints nothing.
  if (bitmapCompositeDirect(colour, x1, x2, run)) return;
  if (const BitmapFillCache* cache = colour->bitmapCache())
    sampledRun(colour, cache->sample, cache->transformTable, x1, x2, run);
}

void perspectiveRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  if (const PerspectiveFillCache* cache = colour->perspectiveCache())
    sampledRun(colour, cache->sample, cache->transformTable, x1, x2, run);
}

// Takes the arguments of a span reader but never looks at the canvas, so the run composites over
// white whatever the row holds.
void readOpaqueWhite(RasterContext*, int32_t x1, int32_t x2, RunPixel* run) {
  std::fill(run, run + (x2 - x1), RunPixel{255, 255, 255, 255});
}

void readTransparentBlack(RasterContext*, int32_t x1, int32_t x2, RunPixel* run) {
  std::fill(run, run + (x2 - x1), RunPixel{0, 0, 0, 0});
}

// --- the raster context's compositing ---

void RasterContext::compositeRun(int32_t x1, int32_t x2, const RunPixel* run) {
  // The run must fit the local buffer. Pixels are read, composited and written back, so the canvas
  // format matters only to the two span procedures.
  PLUMO_DCHECK(x2 - x1 <= kMaxRun);
  alignas(16) RunPixel canvas[kMaxRun];
  m_spans.read(this, x1, x2, canvas);
  compositeOver(run, canvas, x2 - x1);
  m_spans.write(this, x1, x2, canvas, 0);
}

void RasterContext::numberLayer(LayerRecord* record) {
  // The counter's upper 16 bits are the id: 0x30000 gives 3 and the next call gives 4. It goes to
  // the last entry of the record, and the counter moves on even without a record. Colours sharing
  // an id at one depth are later composed as a group.
  if (record && record->count > 0) record->ids[record->count - 1] = int16_t(m_layerCounter >> 16);
  m_layerCounter += 0x10000;
}

namespace {

// An erase fill clears the canvas pixel at x of the current row.
void eraseCanvasPixel(RasterContext& context, int32_t x) {
  if (!context.m_rowPointer) return;
  // x is in the coordinates of the drawing; the row pointer needs the origin added.
  const ptrdiff_t at = ptrdiff_t(x) + context.m_xOrigin;
  switch (context.m_pixelFormat) {
    case kFormat555:
    case kFormat565:
      std::memset(context.m_rowPointer + at * 2, 0, 2);
      break;
    case kFormat32Opaque:
    case kFormat32Premultiplied:
      std::memset(context.m_rowPointer + at * 4, 0, 4);
      break;
    default:
      break;
  }
}

}  // namespace

// Evaluates the colour at one x and leaves the result in colour->pixel. A solid colour has nothing
// to evaluate and falls to the default case.
void fetchColorPixel(RColor* colour, int32_t x) {
  // Remembers where the pixel was taken, which lets paintColour skip a second evaluation at the
  // same x.
  colour->pixelX = x;
  switch (colour->fillType) {
    case kFillGradient:
      gradientPixel(colour, x);
      break;
    case kFillShader:
      shaderPixel(colour, x);
      break;
    case kFillPerspective:
      mappedBitmapFetchPixel(colour, x);
      break;
    case kFillCoverageClipped:
    case kFillCoverage:
      densityFetchPixel(colour, x);
      break;
    case kFillErase:
      // This case writes to the canvas at once instead of producing a colour, and colour->pixel
      // keeps its previous value.
      eraseCanvasPixel(*colour->context(), x);
      break;
    case kFillBitmap:
      // Without a cache or sampler the previous pixel stays. The fill's transform is applied here,
      // so what is kept is the finished colour, still without layer transforms.
      if (const BitmapFillCache* cache = colour->bitmapCache(); cache && cache->sample) {
        cache->sample(colour, x, x + 1, &colour->pixel);
        if (cache->transformTable) applyColorTransformToRun(*cache->transformTable, &colour->pixel, 1);
      }
      break;
    default:
      break;
  }
}

namespace {

// One colour over the pixels x1..x2-1 of target: a run through its run
// procedure, or (pixel form) the colour evaluated at x1 and composited.
void paintColour(RColor* colour, int32_t x1, int32_t x2, RunPixel* target, bool pixelForm) {
  // Density fills composite themselves into the pixel below.
  const bool density = colour->fillType == kFillCoverageClipped || colour->fillType == kFillCoverage;
  if (!pixelForm || density) return colour->runProcedure(colour, x1, x2, target);
  if (colour->pixelX != x1) fetchColorPixel(colour, x1);
  // Worked on as a copy, since the kept pixel may serve again for the same x.
  RunPixel work = colour->pixel;
  finishFillRun(colour, &work, target, 1, colour->fillType == kFillSolid);
}

// A shared id counts only at the same depth, so index has to be the same for both colours.
bool inLayer(const RColor* colour, int32_t index, int16_t id) {
  const LayerRecord* r = colour->layerRecord;
  return r && r->count > index && r->ids[index] == id;
}

int32_t compositeLayersWith(RasterContext* context, RColor* const* stack, int32_t count, int32_t x1,
                            int32_t x2, RunPixel* target, int32_t level, bool pixelForm) {
  PLUMO_DCHECK(x2 - x1 <= kMaxRun);
  // The stack is painted from its end: the last of the count colours is the lowest. The return
  // value is how many colours are still to be painted.
  RColor* colour = stack[count - 1];
  LayerRecord* record = colour->layerRecord;
  // Finds the first layer at or inside level that really blends; those with normal or lower modes
  // are passed over.
  int32_t i = level;
  while (record && i < record->count && record->modes[i] <= kBlendNormal) ++i;
  if (!record || i >= record->count) {
    paintColour(colour, x1, x2, target, pixelForm);
    return count - 1;
  }
  const uint8_t mode = record->modes[i];
  FillShader* layerShader = mode == kBlendShader ? record->shaders[i] : nullptr;
  // At the outermost level without a layer backdrop, alpha and erase layers have nothing to act
  // on, so the colour is dropped but still counted as done.
  if (level == 0 && !context->m_layerBackdrop) {
    for (int32_t k = i; k < record->count; ++k)
      if (record->modes[k] == kBlendAlpha || record->modes[k] == kBlendErase) return count - 1;
  }
  const int16_t id = record->ids[i];
  // With three colours of which the lower two share this layer, the loop paints those two into the
  // buffer and returns 1, leaving the top one to the caller. A colour alone in its layer skips the
  // buffer.
  if (count >= 2 && inLayer(stack[count - 2], i, id)) {
    // The layer's colours are composed on their own, then blended once.
    alignas(16) RunPixel layer[kMaxRun];
    const int32_t n = x2 - x1;
    // The group starts from transparent black, so its colours mix with each other before they meet
    // the target.
    std::fill(layer, layer + n, RunPixel{0, 0, 0, 0});
    int32_t remaining = count;
    do {
      // Recursing from i + 1 keeps this layer from being found again, while nested layers inside
      // it still form their own groups.
      remaining = compositeLayersWith(context, stack, remaining, x1, x2, layer, i + 1, pixelForm);
    } while (remaining > 0 && inLayer(stack[remaining - 1], i, id));
    // The layer's transform is applied once to the finished group, not to each colour in it.
    buildLayerTransformTable(record, i);
    if (const LayerTransform* t = record->transforms[i]; t && t->table)
      applyColorTransformToRun(*t->table, layer, n);
    blendRuns(layer, target, n, mode, false, layerShader);
    return remaining;
  }
  const uint8_t savedBlend = colour->blend, savedCurrent = record->current;
  FillShader* savedShader = colour->shader;
  // A lone colour takes the layer's mode for this one call. The blend, the shader and the current
  // layer must all be put back, because the same colour is painted again in later runs.
  colour->blend = mode;
  colour->shader = layerShader;
  // Marks the record as in use from layer i, so that finishFillRun applies the transforms of this
  // layer and of all those inside it.
  record->current = uint8_t(kLayerInUse | i);
  paintColour(colour, x1, x2, target, pixelForm);
  colour->blend = savedBlend;
  colour->shader = savedShader;
  record->current = savedCurrent;
  return count - 1;
}

}  // namespace

int32_t compositeLayers(RasterContext* context, RColor* const* stack, int32_t count, int32_t x1, int32_t x2,
                        RunPixel* target, int32_t level) {
  return compositeLayersWith(context, stack, count, x1, x2, target, level, false);
}

int32_t compositeLayersPixel(RasterContext* context, RColor* const* stack, int32_t count, int32_t x,
                             RunPixel* target, int32_t level) {
  return compositeLayersWith(context, stack, count, x, x + 1, target, level, true);
}

void RasterContext::compositeUniformRun(int32_t x1, int32_t x2, const RunPixel& colour) {
  PackedColour c;
  // The in-place path needs canvas words it can address and byte-sized lanes. Everything else goes
  // through the span procedures in chunks.
  if (!m_ownPixels32 || !packColour(colour, &c)) {
    alignas(16) RunPixel run[kMaxRun];
    for (int32_t x = x1; x < x2; x += kMaxRun) {
      const int32_t end = std::min(x2, x + kMaxRun);
      std::fill(run, run + (end - x), colour);
      compositeRun(x, end, run);
    }
    return;
  }
  // compositeOver's cases: alpha 0 keeps the canvas, 255 replaces it.
  if (colour.alpha == 0) return;
  // The row pointer is counted in 32-bit words here, so the origin is added in pixels.
  uint32_t* p = reinterpret_cast<uint32_t*>(m_rowPointer) + (x1 + m_xOrigin);
  const int32_t n = x2 - x1;
  if (colour.alpha == 255) {
    fillWords(p, n, packRunPixel(colour));
    return;
  }
  overPackedRow(p, n, &c, 1);
}

namespace {

// A stack of transparent-bottomed solid colours without layers composited
// straight into the canvas words, bottom first, as the chunked path below
// composites them into the canvas pixels read; false when the stack is not
// such a stack.
bool compositeSolidStackInPlace(RasterContext* context, int32_t x1, int32_t x2, RColor* const* stack,
                                int32_t count) {
  // An opaque bottom is left to the caller, which can then avoid reading the canvas. At least one
  // colour must be present.
  if (!context->m_ownPixels32 || stack[count - 1]->blend == kBlendOpaque) return false;
  PackedColour colours[255];
  if (count > 255) return false;
  for (int32_t i = 0; i < count; ++i) {
    // Reverses the stack, so that colours[0] is the bottom, as overPackedRow expects. Nothing is
    // written until every colour has passed, so a false return leaves the canvas unchanged.
    const RColor* c = stack[count - 1 - i];
    if (c->fillType != kFillSolid || c->layerRecord || c->blend >= kBlendLayer ||
        c->runProcedure != solidRunProcedure || !packColour(c->pixel, &colours[i]))
      return false;
  }
  overPackedRow(reinterpret_cast<uint32_t*>(context->m_rowPointer) + (x1 + context->m_xOrigin), x2 - x1,
                colours, count);
  return true;
}

}  // namespace

void RasterContext::compositeColorStack(int32_t x1, int32_t x2, RColor* const* stack, int32_t count) {
  if (count <= 0) return;
  if (compositeSolidStackInPlace(this, x1, x2, stack, count)) return;
  RColor* bottom = stack[count - 1];
  // The canvas has to be read if the bottom lets it show through, blends through a layer or is a
  // clipped coverage fill.
  const bool readBottom =
      bottom->blend != kBlendOpaque || bottom->layerRecord || bottom->fillType == kFillCoverageClipped;
  // Solid colours at the bottom are combined once for the whole span.
  RunPixel combined{0, 0, 0, 0};
  int32_t firstNext = count - 1;  // the next colour to paint after the bottom
  if (!readBottom && bottom->fillType == kFillSolid) {
    combined = bottom->pixel;
    // Merges upwards from the bottom until a colour is not solid or has a layer. Those merged are
    // not painted again, and every chunk starts from the combined pixel.
    for (--firstNext;
         firstNext >= 0 && stack[firstNext]->fillType == kFillSolid && !stack[firstNext]->layerRecord;
         --firstNext)
      compositeColorOver(stack[firstNext]->pixel, &combined, 1);
    // Nothing else to paint: the canvas words take the combined colour, as the chunks below would.
    if (firstNext < 0 && m_ownWrites32)
      return fillWords(reinterpret_cast<uint32_t*>(m_rowPointer) + (x1 + m_xOrigin), x2 - x1,
                       packRunPixel(combined));
  }
  alignas(16) RunPixel work[kMaxRun];
  for (int32_t x = x1; x < x2; x += kMaxRun) {
    const int32_t end = std::min(x2, x + kMaxRun), n = end - x;
    int32_t next = firstNext;
    if (readBottom) m_spans.read(this, x, end, work);
    else std::fill(work, work + n, combined);  // or transparent black under a bottom that is not solid
    while (next >= 0) {
      RColor* colour = stack[next];
      if (colour->layerRecord) {
        // compositeLayers takes a count and returns the colours left, while next is an index. From
        // next = 4 it gets 5; if a group of two is done it returns 3, and next becomes 2.
        next = compositeLayers(this, stack, next + 1, x, end, work, 0) - 1;
        continue;
      }
      colour->runProcedure(colour, x, end, work);
      --next;
    }
    m_spans.write(this, x, end, work, 0);
  }
}

// --- edge pixels ---

void flushEdgePixel(EdgePixelAccumulator* acc) {
  RasterContext* c = acc->context;
  // The fourth sum is alpha. With none collected the canvas is left alone, but the sums are still
  // cleared below.
  if (acc->sums[3] != 0) {
    // Turns the sums into a mean, over 4 for an antialias factor of 2 and over 16 otherwise. A sum
    // of 1020 shifted by 2 gives 255, and 510 gives 127.
    const int shift = c->m_antialiasFactor == 2 ? 2 : 4;
    RunPixel p = {uint16_t(acc->sums[0] >> shift), uint16_t(acc->sums[1] >> shift),
                  uint16_t(acc->sums[2] >> shift), uint16_t(acc->sums[3] >> shift)};
    // at includes the origin for direct access to the row; the span procedures further down take
    // plain x.
    const int32_t x = acc->x, at = x + c->m_xOrigin;
    if (p.alpha == 255 && c->m_pixelFormat == kFormat555) {
      reinterpret_cast<uint16_t*>(c->m_rowPointer)[at] =
          uint16_t((p.red & 0xF8) << 7 | (p.green & 0xF8) << 2 | (p.blue & 0xFF) >> 3);
    } else if (p.alpha == 255 &&
               (c->m_pixelFormat == kFormat32Opaque || c->m_pixelFormat == kFormat32Premultiplied)) {
      reinterpret_cast<uint32_t*>(c->m_rowPointer)[at] = packRunPixel(p);
    } else if (c->m_ownPixels32) {
      // The canvas's own pixel, composited in place as its span procedures would.
      uint32_t& word = reinterpret_cast<uint32_t*>(c->m_rowPointer)[at];
      // The pixel is unpacked, composited lane by lane with the rounding of overWord, and packed
      // back into the same word.
      const RunPixel d = unpackRunPixel(word);
      word = packRunPixel({overLane(p.blue, d.blue, p.alpha), overLane(p.green, d.green, p.alpha),
                           overLane(p.red, d.red, p.alpha), overLane(p.alpha, d.alpha, p.alpha)});
    } else {
      RunPixel d = p;
      // An opaque pixel replaces what is there, so it needs no read.
      if (p.alpha != 255) {
        c->m_spans.read(c, x, x + 1, &d);
        d = {overLane(p.blue, d.blue, p.alpha), overLane(p.green, d.green, p.alpha),
             overLane(p.red, d.red, p.alpha), overLane(p.alpha, d.alpha, p.alpha)};
      }
      c->m_spans.write(c, x, x + 1, &d, 0);
    }
  }
  // The accumulator is reused for the next pixel, so this runs on every path.
  std::fill(std::begin(acc->sums), std::end(acc->sums), 0u);
}

// --- video-frame sources ---

namespace {

// The source pixels of a run as 0xAARRGGBB words: a row span when the
// source row is fixed and u advances, else pixel by pixel.
void fetchVideoPixels(VideoFrameSource* source, VideoSamplerState* s, int32_t count, uint32_t* out) {
  // Positions are computed in 64 bits, since du times count can exceed 32 bits on long runs.
  const int64_t u = s->u, du = s->du;
  const int32_t row = s->v >> 16;
  bool done = false;
  if (s->dv == 0 && du >= 0 && count > 0) {
    const int32_t first = int32_t(u >> 16);
    // The columns advance by exactly count. With a constant step the moves from column to column
    // are all at least one or all at most one, so that total means each is exactly one, and the
    // row can be copied straight.
    if (((u + du * count) >> 16) - first == count) {
      source->writeRow(row, first, count, out);
      done = true;
    } else {
      // The last column actually sampled; the position after the run may already lie beyond it. du
      // is not negative here, so every index into the buffer falls between 0 and last - first.
      const int32_t last = int32_t((u + du * (count - 1)) >> 16);
      if (const uint32_t* buffer = source->rowBuffer(row, first, last - first + 1)) {
        for (int32_t i = 0; i < count; ++i) out[i] = buffer[int32_t((u + du * i) >> 16) - first];
        done = true;
      }
    }
  }
  // Rotated or mirrored runs, and sources that offer no row buffer, take this slower way.
  if (!done) {
    for (int32_t i = 0; i < count; ++i)
      out[i] =
          source->pixelAt(int32_t((u + du * i) >> 16), int32_t((int64_t(s->v) + int64_t(s->dv) * i) >> 16));
  }
  // The state moves on whichever way was taken, which is what lets callers split a run into
  // chunks.
  s->u = int32_t(u + du * count);
  s->v = int32_t(int64_t(s->v) + int64_t(s->dv) * count);
}

}  // namespace

void videoFrameRun(VideoFrameSource* source, VideoSamplerState* state, int32_t count, RunPixel* run) {
  // The words pass through a buffer of kMaxRun pixels, so count may be larger here. Each fetch
  // goes on from where the last one stopped.
  alignas(16) uint32_t words[kMaxRun];
  for (int32_t done = 0; done < count; done += kMaxRun) {
    const int32_t n = std::min(kMaxRun, count - done);
    fetchVideoPixels(source, state, n, words);
    for (int32_t i = 0; i < n; ++i) run[done + i] = unpackRunPixel(words[i]);
  }
}

void videoFrameSpan32(VideoFrameSource* source, VideoSamplerState* state, int32_t count, uint32_t* dst) {
  // No buffer is needed because the words are already in canvas form, so the whole span goes in
  // one call and alpha stays as the source gave it.
  fetchVideoPixels(source, state, count, dst);
}

void videoFrameSpan555(VideoFrameSource* source, VideoSamplerState* state, int32_t count, uint16_t* dst) {
  alignas(16) uint32_t words[kMaxRun];
  for (int32_t done = 0; done < count; done += kMaxRun) {
    const int32_t n = std::min(kMaxRun, count - done);
    fetchVideoPixels(source, state, n, words);
    // Keeps the top five bits of each colour and drops alpha: 0xFFFF8040 becomes 0x7C00 | 0x0200 |
    // 0x0008 = 0x7E08.
    for (int32_t i = 0; i < n; ++i)
      dst[done + i] =
          uint16_t(((words[i] >> 9) & 0x7C00) | ((words[i] >> 6) & 0x03E0) | ((words[i] >> 3) & 0x001F));
  }
}

}  // namespace render
