// Fill colours, their caches and set-ups, the gradient ramp and the
// gradient and shader procedures. See RColor.h.
#include "render/raster/RColor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Check.h"
#include "render/raster/Composite.h"
#include "render/raster/DensityFill.h"
#include "render/raster/RasterContext.h"

namespace render {
namespace {

void setEmptyBounds(SRECT* bounds) {
  for (int i = 0; i < 2; ++i) player::rectSetEmpty(&bounds[i]);
}

// A null context, a missing canvas or the 8-bit format gives false, and setType then makes a
// SolidRecordCache instead of a PackedSolidCache.
bool hasPackedCanvas(const RasterContext* context) {
  return context && context->m_canvas && context->m_pixelFormat >= kFormat555 &&
         context->m_pixelFormat <= kFormat32Premultiplied;
}

// The static_cast has no run-time check. It relies on setType changing fillType and m_typeCache
// together, so that a matching type byte proves the cache's class. A type mismatch or an empty
// cache gives null.
template <typename Cache>
Cache* cacheOfType(FillCache* cache, uint8_t actual, std::initializer_list<uint8_t> types) {
  for (uint8_t t : types)
    if (actual == t) return static_cast<Cache*>(cache);
  return nullptr;
}

}  // namespace

void doNothingRun(RColor*, int32_t, int32_t, RunPixel*) {}
void doNothingSpan(RColor*, int32_t, int32_t, int32_t) {}

// These destructors are defined here because the header only forward-declares ColorTransformTable,
// and deleting through an incomplete type would not run its destructor.
BitmapFillCache::~BitmapFillCache() { delete transformTable; }
PerspectiveFillCache::~PerspectiveFillCache() { delete transformTable; }
ShaderFillCache::~ShaderFillCache() { delete transformTable; }

// --- RColor ---

RColor::RColor(RasterContext* context)
    : spanProcedure(doNothingSpan), runProcedure(doNothingRun), m_context(context) {
  // A fresh colour has fill type 0 but no cache yet; the first setType call makes one.
  setEmptyBounds(boundsRecord);
}

RColor::~RColor() { release(); }

namespace {

// A colour's own record owns its layer transforms (copied by addShape).
void deleteOwnLayerRecord(LayerRecord* record) {
  if (!record) return;
  for (LayerTransform*& transform : record->transforms) delete std::exchange(transform, nullptr);
  delete record;
}

}  // namespace

// freeCache comes first because it gives back what the preparation took and recorded in the type
// cache. After the delete those records would be gone.
void RColor::release() {
  freeCache();
  delete m_typeCache;
  m_typeCache = nullptr;
}

void RColor::freeOwnLayerRecord() {
  if (!m_ownLayerRecord) return;
  // layerRecord may point to a record lent by others, so it is cleared only when it points to the
  // one about to be deleted.
  if (layerRecord == m_ownLayerRecord) layerRecord = nullptr;
  deleteOwnLayerRecord(m_ownLayerRecord);
  m_ownLayerRecord = nullptr;
}

// The earlier record is freed before the new one is stored, so copy must be a different record.
// Null leaves the colour without layers.
void RColor::takeLayerRecord(LayerRecord* copy) {
  deleteOwnLayerRecord(m_ownLayerRecord);
  m_ownLayerRecord = copy;
  layerRecord = copy;
}

// The member initialisers have already set both owned pointers to null and state to 0, so the
// release inside the assignment finds nothing to free.
RColor::RColor(RColor&& other) noexcept { *this = std::move(other); }

// Moves the fill but not its place in a paint pass: inside, hitCount, the active-list links,
// insertHint and fetchKey keep the target's own values.
RColor& RColor::operator=(RColor&& other) noexcept {
  if (this == &other) return *this;
  release();
  paintOrder = other.paintOrder;
  pixel = other.pixel;
  next = other.next;
  clipColor = other.clipColor;
  blend = other.blend;
  fillType = other.fillType;
  state = other.state;
  shader = other.shader;
  spanProcedure = other.spanProcedure;
  runProcedure = other.runProcedure;
  layerRecord = other.layerRecord;
  // Ownership moves by exchange, here and for the type cache, so that the two destructors do not
  // free the same object. layerRecord, copied above, still points to the moved record when that
  // was the one in use.
  m_ownLayerRecord = std::exchange(other.m_ownLayerRecord, nullptr);
  pixelX = other.pixelX;
  std::copy(std::begin(other.boundsRecord), std::end(other.boundsRecord), boundsRecord);
  m_context = other.m_context;
  m_typeCache = std::exchange(other.m_typeCache, nullptr);
  return *this;
}

void RColor::setType(uint8_t type) {
  // Type 0 needs the extra test because it is also the initial value of fillType: without it,
  // setType(kFillSolid) on a fresh colour would return with no cache made.
  if (type == fillType && (type != kFillSolid || m_typeCache)) return;
  // The old cache is freed while fillType still names it, because the typed accessors return null
  // as soon as the type byte no longer matches.
  freeTypeCache();
  fillType = type;
  switch (type) {
    case kFillSolid:
      // The canvas at this moment decides which solid record is made. The casts give both branches
      // of the conditional one common type.
      m_typeCache = hasPackedCanvas(m_context) ? static_cast<FillCache*>(new PackedSolidCache)
                                               : static_cast<FillCache*>(new SolidRecordCache);
      break;
    case kFillBitmap:
      m_typeCache = new BitmapFillCache();
      break;
    case kFillGradient:
      m_typeCache = new GradientFillCache();
      break;
    case kFillCoverageClipped:
    case kFillCoverage:
      m_typeCache = new RDensityInfo(m_context ? m_context->player() : nullptr);
      break;
    case kFillPerspective:
      m_typeCache = new PerspectiveFillCache();
      break;
    case kFillShader:
      m_typeCache = new ShaderFillCache();
      break;
    default:
      break;
  }
}

void RColor::setContext(RasterContext* context) {
  if (context == m_context) return;
  freeCache();
  m_context = context;
}

void RColor::freeTypeCache() {
  release();
  setEmptyBounds(boundsRecord);
}

BitmapFillCache* RColor::bitmapCache() const {
  return cacheOfType<BitmapFillCache>(m_typeCache, fillType, {kFillBitmap});
}
GradientFillCache* RColor::gradientCache() const {
  return cacheOfType<GradientFillCache>(m_typeCache, fillType, {kFillGradient});
}
ShaderFillCache* RColor::shaderCache() const {
  return cacheOfType<ShaderFillCache>(m_typeCache, fillType, {kFillShader});
}
RDensityInfo* RColor::densityInfo() const {
  return cacheOfType<RDensityInfo>(m_typeCache, fillType, {kFillCoverageClipped, kFillCoverage});
}
PerspectiveFillCache* RColor::perspectiveCache() const {
  return cacheOfType<PerspectiveFillCache>(m_typeCache, fillType, {kFillPerspective});
}

void RColor::setBitmapFill(const ColorTransform& transform, SBitmapCore* bitmap, bool hasAlpha,
                           const MATRIX& matrix, bool clipped, bool smooth) {
  // These values are set before the null test, so a missing bitmap leaves a solid of alpha 0 that
  // is composited rather than treated as opaque.
  pixel = {0, 0, 0, 0};
  blend = kBlendTransparent;
  if (!bitmap) return setType(kFillSolid);
  setType(kFillBitmap);
  BitmapFillCache* cache = bitmapCache();
  cache->matrix = matrix;
  cache->bitmap = bitmap;
  cache->flags =
      kBitmapFillAlways | (clipped ? kBitmapFillClipped : 0) | (smooth ? 0 : kBitmapFillNotSmoothed);
  cache->transform = transform;
  // A table of an earlier transform no longer applies.
  delete std::exchange(cache->transformTable, nullptr);
  // A bitmap with its own alpha keeps the transparent blend set at the top, whatever the transform
  // does.
  if (hasAlpha) return;
  const player::ColorPair alpha = transform.pairs[player::kAlphaChannel];
  // For a bitmap without alpha the answer leans towards transparent, which costs compositing but
  // hides nothing below. With flags set, an alpha multiplier of 300 and addition 0 gives opaque,
  // while a multiplier of exactly 256 still gives transparent.
  if (transform.flags == 0) blend = kBlendOpaque;
  else if (alpha.multiplier > 256) blend = alpha.addition < 0 ? kBlendTransparent : kBlendOpaque;
  else blend = kBlendTransparent;
}

void RColor::setGradientFill(const ColorTransform& transform, bool linear, uint8_t spreadAndInterpolation,
                             int32_t focalRatio, const MATRIX& matrix, const GradientStops& stops) {
  pixel = {0, 0, 255, 255};
  setType(kFillGradient);
  GradientFillCache* cache = gradientCache();
  cache->spreadAndInterpolation = spreadAndInterpolation;
  // Nine bits, sign-extended: -256..255.
  const int16_t ratio = int16_t(int32_t(uint32_t(focalRatio) << 23) >> 23);
  const bool spreads = (spreadAndInterpolation & kSpreadMask) != kSpreadPad;
  // The radial loop in gradientColors applies no spread, so a radial fill that reflects or repeats
  // is sent to the focal kind with ratio 0. At f = 0 the focal formula reduces to the plain
  // distance from the centre.
  if (ratio != 0 || (!linear && spreads)) {
    cache->kind = kGradientFocal;
    cache->focalRatio = ratio;
  } else {
    cache->kind = linear ? kGradientLinear : kGradientRadial;
    cache->focalRatio = 0;
  }
  // The preparation supplies the ramp. Until then the null pointer keeps the gradient procedures
  // from indexing it.
  cache->ramp = nullptr;
  cache->rowMemo.ramp = nullptr;
  cache->matrix = matrix;
  cache->stops = stops;
  // The count is limited before the transform and the alpha scan, as the scan indexes the fixed
  // stop arrays by it.
  cache->stops.numColors = std::min<uint8_t>(stops.numColors, player::kMaxGradientStops);
  blend = kBlendOpaque;
  // The transform works on the cache's copy and runs before the alpha scan, since it can change
  // the stops' alphas. A single stop at alpha 254 is enough to make the whole fill composited.
  if (transform.flags != 0) player::colorTransformApplyToGradient(transform, &cache->stops);
  for (int i = 0; i < cache->stops.numColors; ++i)
    if (cache->stops.colors[i].alpha != 255) blend = kBlendTransparent;
}

void RColor::setShaderFill(const ColorTransform& transform, const MATRIX& matrix, FillShader* fillShader) {
  setType(kFillShader);
  ShaderFillCache* cache = shaderCache();
  cache->matrix = matrix;
  cache->shader = fillShader;
  if (fillShader) fillShader->bindFill(256);
  cache->transform = transform;
  // The alpha a shader will produce is not known at set-up, so the fill is not declared opaque.
  blend = kBlendTransparent;
}

// --- gradient stops and ramps ---

void makeGradientStops(GradientStops* record, int32_t count, std::span<const int32_t> ratios,
                       std::span<const uint32_t> colours, std::span<const double> alphas) {
  // The shortest input decides: a count of 5 with three alphas makes 3 stops, and a negative count
  // makes none.
  const size_t n = std::min({size_t(std::clamp(count, 0, player::kMaxGradientStops)), ratios.size(),
                             colours.size(), alphas.size()});
  record->numColors = uint8_t(n);
  for (size_t i = 0; i < n; ++i) {
    record->ratios[i] = uint8_t(ratios[i]);
    // Percentages outside 0..100 (and NaN) are script data: clamp them
    // before the conversion, which is undefined beyond the range.
    const double a = alphas[i] / 100.0 * 255.0;
    // NaN fails the comparison and becomes 0. The conversion truncates: 50 percent is 127.5 and is
    // stored as 127.
    const uint32_t alpha = a >= 0.0 ? uint32_t(std::min(a, 255.0)) : 0;
    record->colors[i] = SRGB::fromWord((colours[i] & 0xFFFFFF) | alpha << 24);
  }
}

namespace {

// The sRGB decoding curve, truncated to 8 bits. Dark channels collapse: 10 gives 0.77 and becomes
// 0.
uint8_t toLinear(uint8_t channel) {
  const double c = channel / 255.0;
  const double v = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  return uint8_t(v * 255.0);
}

uint8_t fromLinear(uint8_t channel) {
  const double c = channel / 255.0;
  // The straight part of the curve serves channel 0 alone, since 1 / 255 already lies above the
  // threshold. Linear 1 gives about 12.7 and becomes 12, so linear ramps have a visible first step
  // in the darks.
  const double v = c <= double(0.003130805f) ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return uint8_t(std::clamp(v * 255.0, 0.0, 255.0));
}

SRGB stopColor(const GradientStops& stops, int i, bool linear) {
  SRGB c = stops.colors[i];
  // Alpha is not gamma coded, so it passes through unchanged.
  if (linear) c = {toLinear(c.blue), toLinear(c.green), toLinear(c.red), c.alpha};
  return c;
}

}  // namespace

void buildGradientRamp(GradientRamp* ramp, const GradientStops& stops, uint8_t interpolation) {
  const bool linear = interpolation == kInterpolationLinearRgb;
  const int count = std::min<int>(stops.numColors, player::kMaxGradientStops);
  // Both ends start as stop 0, so entries up to the first ratio hold its colour unchanged.
  SRGB prev = stopColor(stops, 0, linear), next = prev;
  int32_t prevRatio = 0, nextRatio = stops.ratios[0];
  int i = 1;
  for (int32_t j = 0; j <= 256; ++j) {
    // At most one stop is taken per entry. With stops A and B both at ratio 100, entry 101
    // advances to a zero-length span and takes A, then entry 102 starts blending from B.
    if (j > nextRatio) {
      prev = next;
      prevRatio = nextRatio;
      if (i < count) {
        next = stopColor(stops, i, linear);
        nextRatio = stops.ratios[i++];
      } else {
        // Past the last stop, prev and next are both its colour, so the ramp stays flat up to
        // entry 256.
        nextRatio = 256;
      }
    }
    // The span is zero for equal ratios and negative for descending ones. mix divides by it, so
    // both cases take prev instead. For black at 0 and white at 255, entry 128 is (0 * 127 + 255 *
    // 128) / 255 = 128.
    const int32_t span = nextRatio - prevRatio;
    auto mix = [&](uint8_t p, uint8_t n) {
      return uint8_t((p * (nextRatio - j) + n * (j - prevRatio)) / span);
    };
    SRGB c = span > 0 ? SRGB{mix(prev.blue, next.blue), mix(prev.green, next.green), mix(prev.red, next.red),
                             mix(prev.alpha, next.alpha)}
                      : prev;
    // The curve applies to unmultiplied channels, so this must come before the scaling by alpha.
    if (linear) c = {fromLinear(c.blue), fromLinear(c.green), fromLinear(c.red), c.alpha};
    if (c.alpha == 0) {
      c = {0, 0, 0, 0};
    } else if (c.alpha != 255) {
      // Scaling by (alpha + 1) / 256 keeps a channel at or below its alpha, as premultiplied
      // colour needs: 255 at alpha 128 gives 255 * 129 >> 8 = 128.
      const uint32_t scale = c.alpha + 1u;
      c = {uint8_t((c.blue * scale) >> 8), uint8_t((c.green * scale) >> 8), uint8_t((c.red * scale) >> 8),
           c.alpha};
    }
    ramp->colors[j] = c;
  }
}

// --- gradient procedures ---

namespace {

template <uint8_t Spread>
int32_t spreadIndex(int32_t t) {
  // Odd periods run backwards: 300 lies 44 into the second period and gives 255 - 44 = 211, and -1
  // gives 0. Under repeat, 300 gives 44 and -1 gives 255. Pad alone can return 256, the last ramp
  // entry.
  if constexpr (Spread == kSpreadReflect) return (t & 0x100 ? t ^ 0xFF : t) & 0xFF;
  if constexpr (Spread == kSpreadRepeat) return t & 0xFF;
  return std::clamp(t, 0, 256);
}

}  // namespace

int32_t applySpread(int32_t t, uint8_t spread) {
  switch (spread & kSpreadMask) {
    case kSpreadReflect:
      return spreadIndex<kSpreadReflect>(t);
    case kSpreadRepeat:
      return spreadIndex<kSpreadRepeat>(t);
    // Spread bits 0x0C, which name no spread, also end up here as pad.
    default:
      return spreadIndex<kSpreadPad>(t);
  }
}

namespace {

// The ramp square's point of pixel (x, row): pixels times 256 through the
// inverse matrix, in the fixed form whose a and b step one pixel by >> 8.
player::SPOINT gradientPoint(const GradientFillCache& cache, int32_t x, int32_t row) {
  // The callers step with a >> 8 and b >> 8, which makes sense only for fixed-point integers.
  PLUMO_DCHECK(!player::matrixIsFloat(cache.inverse));
  player::SPOINT p;
  player::matrixTransformPoint(cache.inverse, {player::wrapMul(x, 256), player::wrapMul(row, 256)}, &p);
  return p;
}

// The ramp square runs from -2^22 to 2^22, so its left edge gives 0, the centre 128 and the right
// edge 256.
int32_t linearIndex(int32_t X) { return 128 + (X >> 15); }

int32_t radialIndex(int32_t X, int32_t Y) {
  const int64_t x = X >> 14, y = Y >> 14;
  const int64_t s = x * x + y * y;
  if (s >= 0x10000) return 256;
  // The two loops correct the floating-point root to the exact integer floor, so the index does
  // not depend on rounding.
  int32_t r = int32_t(std::sqrt(double(s)));
  while (int64_t(r) * r > s) --r;
  while (int64_t(r + 1) * (r + 1) <= s) ++r;
  return r;
}

// The focal gradient in units of the radius: the focal point at (f, 0),
// t = r + sqrt(u) the fraction of the way from it to the circle.
struct FocalStepper {
  FocalStepper(const GradientFillCache& cache, player::SPOINT p) {
    // The clamp keeps 1 - f * f well above zero. A ratio of -256 would make f equal to -1 and m a
    // division by zero.
    f = std::clamp<int32_t>(cache.focalRatio, -250, 250) / 256.0;
    m = 1.0 / (1.0 - f * f);
    o = p.x * 0x1p-22 - f;
    e = p.y * 0x1p-22;
    // One pixel is a / 256 in ramp units and the radius is 2^22 of them, hence 2^-30. Working in
    // double keeps the low bits that the integer steps drop.
    stepO = cache.inverse.a * 0x1p-30;
    stepE = cache.inverse.b * 0x1p-30;
    update();
  }
  // r and u come from solving (o + f * t)^2 + e^2 = t^2 for t, with o and e measured from the
  // focal point. u is a sum of non-negative terms, so its square root is defined.
  void update() {
    r = o * f * m;
    u = r * r + (o * o + e * e) * m;
  }
  void advance() {
    o += stepO;
    e += stepE;
    update();
  }
  // The index of the current point: the root exact when asked, otherwise
  // two Newton steps from the previous one.
  int32_t index(bool exact) {
    // A root of zero cannot seed the Newton step, which divides by it; this happens when the
    // previous point was the focal point itself.
    if (exact || !(root > 0.0)) {
      root = std::sqrt(u);
    } else {
      root = (u / root + root) / 2.0;
      root = (u / root + root) / 2.0;
    }
    const double t = (r + root) * 256.0;
    // Written as a negated comparison so that NaN is caught too. The two limits keep the rounded
    // value within int32_t.
    if (!(t > -0x1p30)) return -0x40000000;
    if (t > 0x1p30) return 0x40000000;
    return int32_t(std::lrint(t));
  }
  double f, m, o, e, stepO, stepE, r, u, root = 0.0;
};

// Where a gradient run goes: run pixels, or the packed words of a 32-bit
// canvas row (write32's form: the word with the forced alpha bits).
struct RunOut {
  RunPixel* run;
  void put(int32_t i, SRGB c) const { run[i] = {c.blue, c.green, c.red, c.alpha}; }
  void fill(int32_t n, SRGB c) const { std::fill(run, run + n, RunPixel{c.blue, c.green, c.red, c.alpha}); }
};
struct WordOut {
  uint32_t* words;
  uint32_t force;
  void put(int32_t i, SRGB c) const { words[i] = c.word() | force; }
  void fill(int32_t n, SRGB c) const { fillWords(words, n, c.word() | force); }
};

// The spread is fixed per run, so each spread gets its own loop.
template <uint8_t Spread, typename Out>
void linearRun(const GradientRamp& ramp, int32_t x, int32_t step, int32_t n, const Out& out) {
  for (int32_t i = 0; i < n; ++i) {
    out.put(i, ramp.colors[spreadIndex<Spread>(linearIndex(x))]);
    x = player::wrapAdd(x, step);
  }
}

// A colour without a context is evaluated as if on row 0.
int32_t currentRow(const RColor* colour) { return colour->context() ? colour->context()->m_pixelRow : 0; }

// The n gradient colours from pixel x of the row: the point of pixel x
// exact, then stepped one pixel at a time.
template <typename Out>
void gradientColors(const GradientFillCache& cache, int32_t x, int32_t row, int32_t n, const Out& out) {
  const GradientRamp& ramp = *cache.ramp;
  const uint8_t spread = cache.spreadAndInterpolation;
  player::SPOINT p = gradientPoint(cache, x, row);
  // The shift drops up to 255/256 of a unit per pixel. Over a run of kMaxRun that is under 256
  // units, small against the 32768 units of one linear index step, and the next chunk starts again
  // from an exact point.
  const int32_t stepX = cache.inverse.a >> 8, stepY = cache.inverse.b >> 8;
  switch (cache.kind) {
    case kGradientFocal: {
      FocalStepper focal(cache, p);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t left = n - i;
        // Bit 4 of the remaining count switches between 16 exact roots and 16 Newton ones. The
        // pattern is tied to the end of the run, so cutting a span into other chunks can change
        // some indices.
        out.put(i, ramp.colors[applySpread(focal.index(i == 0 || (left & 16)), spread)]);
        focal.advance();
      }
      return;
    }
    case kGradientRadial:
      for (int32_t i = 0; i < n; ++i) {
        // The spread is not looked at: setGradientFill picks this kind for pad alone, and
        // radialIndex already stops at 256.
        out.put(i, ramp.colors[radialIndex(p.x, p.y)]);
        p = {player::wrapAdd(p.x, stepX), player::wrapAdd(p.y, stepY)};
      }
      return;
    default:
      // The linear index depends on X only, so with no X step the whole run is one colour.
      if (stepX == 0) return out.fill(n, ramp.colors[applySpread(linearIndex(p.x), spread)]);
      switch (spread & kSpreadMask) {
        case kSpreadReflect:
          return linearRun<kSpreadReflect>(ramp, p.x, stepX, n, out);
        case kSpreadRepeat:
          return linearRun<kSpreadRepeat>(ramp, p.x, stepX, n, out);
        default:
          return linearRun<kSpreadPad>(ramp, p.x, stepX, n, out);
      }
  }
}

}  // namespace

void gradientRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  const GradientFillCache* cache = colour->gradientCache();
  const int32_t n = x2 - x1;
  if (!cache || !cache->ramp || n <= 0) return;
  gradientColors(*cache, x1, currentRow(colour), n, RunOut{run});
}

void paintSpanInChunks(RColor* colour, int32_t x1, int32_t x2, int32_t flag, RunProcedure build) {
  RasterContext* context = colour->context();
  if (!context) return;
  alignas(16) RunPixel work[kMaxRun];
  // A span of 0..600 is built and written as 0..256, 256..512 and 512..600. Each build call starts
  // from its own first pixel.
  for (int32_t x = x1; x < x2; x += kMaxRun) {
    const int32_t end = std::min(x2, x + kMaxRun);
    build(colour, x, end, work);
    context->m_spans.write(context, x, end, work, flag);
  }
}

namespace {

bool sameMatrix(const MATRIX& m, const MATRIX& n) {
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty &&
         m.form == n.form;
}

// The memo of a linear fill whose row does not enter its ramp index: with
// c 0 the point of pixel x has the same X on every row.
GradientRowMemo* rowMemoOf(GradientFillCache* cache) {
  // A zero X step is left out because gradientColors already handles it as a plain fill, which
  // gains nothing from a saved row.
  if (cache->kind != kGradientLinear || cache->inverse.c != 0 || (cache->inverse.a >> 8) == 0) return nullptr;
  return &cache->rowMemo;
}

bool memoHolds(const GradientRowMemo& memo, const GradientFillCache& cache, int32_t x1, int32_t x2,
               uint32_t force) {
  // The span must match exactly, not merely lie inside the saved one: chunks are counted from x1,
  // and stepped colours can depend on where their chunk began. An empty memo cannot match, as the
  // caller has already found cache.ramp to be non-null.
  return memo.ramp == cache.ramp && memo.x1 == x1 && memo.x2 == x2 && memo.force == force &&
         memo.spread == cache.spreadAndInterpolation && sameMatrix(memo.inverse, cache.inverse);
}

}  // namespace

// On a 32-bit canvas the colours go straight into the row as words, in the
// same chunks of kMaxRun as paintSpanInChunks (each chunk starts from its
// exact point), so the pixels are those of gradientRun written by write32.
void gradientSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag) {
  RasterContext* context = colour->context();
  GradientFillCache* cache = colour->gradientCache();
  uint32_t* words = context ? canvasWords(context, x1) : nullptr;
  if (!words || !cache || !cache->ramp) return paintSpanInChunks(colour, x1, x2, flag, gradientRun);
  if (x2 <= x1) return;
  const uint32_t force = flag ? 0xFF000000u : 0;
  GradientRowMemo* memo = rowMemoOf(cache);
  if (memo && memoHolds(*memo, *cache, x1, x2, force))
    return copyWords(words, memo->words.data(), size_t(x2 - x1));
  for (int32_t x = x1; x < x2; x += kMaxRun)
    gradientColors(*cache, x, context->m_pixelRow, std::min(x2 - x, kMaxRun),
                   WordOut{words + (x - x1), force});
  if (!memo) return;
  memo->ramp = cache->ramp;
  memo->inverse = cache->inverse;
  memo->spread = cache->spreadAndInterpolation;
  memo->x1 = x1;
  memo->x2 = x2;
  memo->force = force;
  // The words are taken back from the row just written, so they already include the forced alpha
  // bits. That is why force is part of the key.
  memo->words.assign(words, words + (x2 - x1));
}

void gradientPixel(RColor* colour, int32_t x) {
  const GradientFillCache* cache = colour->gradientCache();
  if (!cache || !cache->ramp) return;
  const player::SPOINT p = gradientPoint(*cache, x, currentRow(colour));
  int32_t index;
  // The exact root is requested, which matches what gradientRun gives for the first pixel of a
  // run.
  if (cache->kind == kGradientFocal) index = FocalStepper(*cache, p).index(true);
  else if (cache->kind == kGradientRadial) index = radialIndex(p.x, p.y);
  else index = linearIndex(p.x);
  RunOut{&colour->pixel}.put(0, cache->ramp->colors[applySpread(index, cache->spreadAndInterpolation)]);
}

// --- shader procedures ---

namespace {

// Loads the four lanes for pixel x of the current row: the shader point of
// its left edge plus the half-pixel centre, stepping one pixel per lane.
void loadShaderLanes(const ShaderFillCache& cache, int32_t x, int32_t row) {
  // Coordinates are 16.16, so for an identity inverse and no offset pixel 10 becomes 655360 and
  // reaches the shader as 10.5. Moving one device pixel right moves the shader point by the
  // matrix's a and b.
  player::SPOINT p;
  player::matrixTransformPoint(cache.inverse, {player::wrapMul(x, 65536), player::wrapMul(row, 65536)}, &p);
  const double X = player::wrapAdd(p.x, cache.offsetX), Y = player::wrapAdd(p.y, cache.offsetY);
  const double dx = player::matrixGetA(cache.inverse), dy = player::matrixGetB(cache.inverse);
  cache.shader->setLanes(X * 0x1p-16 + 0.5, Y * 0x1p-16 + 0.5, dx, dy);
}

}  // namespace

void shaderRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  const ShaderFillCache* cache = colour->shaderCache();
  const int32_t n = x2 - x1;
  if (!cache || !cache->shader || n <= 0) return;
  const int32_t row = currentRow(colour);
  // Full groups of four lanes go first, then the rest as one narrower pass: 10 pixels run as 8
  // with four lanes and 2 with two lanes.
  const int32_t whole = n & ~3;
  if (whole > 0) {
    loadShaderLanes(*cache, x1, row);
    cache->shader->runFill(run, whole, 4);
  }
  if (whole < n) {
    // The lanes are placed again because the remainder starts at a new pixel and runs with a
    // different lane count.
    loadShaderLanes(*cache, x1 + whole, row);
    cache->shader->runFill(run + whole, n - whole, n - whole);
  }
  // The colour transform is applied once over the whole run, after both passes have written their
  // pixels.
  if (cache->transformTable) applyColorTransformToRun(*cache->transformTable, run, n);
}

// A run of one pixel skips the four-lane pass and uses a single lane, so it shares the transform
// step with longer runs.
void shaderPixel(RColor* colour, int32_t x) { shaderRun(colour, x, x + 1, &colour->pixel); }

void shaderSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag) {
  paintSpanInChunks(colour, x1, x2, flag, shaderRun);
}

}  // namespace render
