// The filter base, the filter list and the area, equality and copy rules of
// the ten filter kinds. The pixel work of each kind lives with that kind's
// pass; here a filter only knows how far its output reaches.

#include "render/filters/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Check.h"
#include "render/filters/FilterMath.h"

namespace render {

using filtermath::pixelBlur;
using filtermath::roundClamped;
using filtermath::saturate;
using filtermath::truncClamped;

namespace {

// A length in filter pixels times the rectangles' unit.
int64_t inUnits(int32_t unit, int64_t length) { return saturate(int64_t(unit) * length); }

// Moves each edge outward by its own amount (negative amounts move it in).
void outset(SRECT* r, int64_t left, int64_t right, int64_t up, int64_t down) {
  *r = {saturate(r->xmin - left), saturate(r->xmax + right), saturate(r->ymin - up),
        saturate(r->ymax + down)};
}

void clipTo(const SRECT& bounds, SRECT* r) { player::rectIntersect(*r, bounds, r); }

template <class T>
const T& sameKind(const SurfaceFilter& other) {
  // An unchecked cast: the caller must have compared typeId() first, as the equals methods do.
  return static_cast<const T&>(other);
}

}  // namespace

// How far a blur spreads, as a multiple of its width; the growBounds methods multiply the
// effective blur by it. Quality 3 gives 2.7, and above 10 it is half the quality in whole numbers,
// so 15 gives 7.
float blurQualityFactor(int32_t quality) {
  static constexpr float kSpread[] = {0.0f, 1.0f, 2.1f, 2.7f, 3.1f, 3.5f, 3.8f, 4.0f, 4.2f, 4.4f, 4.6f};
  // The unsigned cast turns a negative quality into a huge number, so one comparison guards both
  // ends of the table.
  if (static_cast<uint32_t>(quality) <= 10) return kSpread[quality];
  return static_cast<float>(quality / 2);
}

// --- the base and the list ---

SurfaceFilter::~SurfaceFilter() {
  // Clears this filter's own links without touching its neighbours; unlinking and deleting are the
  // list's work.
  m_next = m_prev = nullptr;
#ifndef NDEBUG
  m_destroyed = true;
#endif
}

bool SurfaceFilter::isAlive() const {
#ifndef NDEBUG
  // A debug aid: with NDEBUG defined the answer is true whatever the state, so program logic must
  // not depend on it.
  return !m_destroyed;
#else
  return true;
#endif
}

// The base touches neither canvas and answers false.
bool SurfaceFilter::apply(Canvas*, const SRECT&, Canvas*, const SRECT&, const SRECT&, FilterScale,
                          FilterHost&) {
  return false;
}

bool SurfaceFilter::applyDirect(Canvas*, const SRECT&, Canvas*, const SRECT&, const SRECT&, FilterScale,
                                const DirectInputs&, FilterHost&) {
  return false;
}

// Takes ownership and links the filter at the tail, so the list keeps the order of the calls. The
// filter must not be null or already be linked into a list.
void SurfaceFilterList::append(std::unique_ptr<SurfaceFilter> filter) {
  SurfaceFilter* f = filter.release();
  PLUMO_DCHECK(f->isAlive() && !f->m_next && !f->m_prev);
  if (m_tail) {
    m_tail->m_next = f;
    f->m_prev = m_tail;
  } else {
    m_head = f;
  }
  m_tail = f;
  ++m_count;
}

void SurfaceFilterList::clear() {
  while (m_head) {
    // The next link is read before the delete, because the destructor clears it and the memory is
    // gone afterwards.
    SurfaceFilter* next = m_head->m_next;
    delete m_head;
    m_head = next;
  }
  m_tail = nullptr;
  m_count = 0;
}

void SurfaceFilterList::copyFrom(const SurfaceFilterList& other) {
  // Without this test, clear() would destroy the very filters that are about to be cloned.
  if (&other == this) return;
  clear();
  // clone() keeps the kind of each filter, and append() needs the clone to arrive unlinked.
  for (const SurfaceFilter* f = other.m_head; f; f = f->m_next) append(f->clone());
}

// Order counts: filters are compared pairwise from the head, so the same filters in another order
// are unequal.
bool SurfaceFilterList::equals(const SurfaceFilterList& other) const {
  if (&other == this) return true;
  if (m_count != other.m_count) return false;
  for (const SurfaceFilter *a = m_head, *b = other.m_head; a && b; a = a->m_next, b = b->m_next) {
    PLUMO_DCHECK(a->isAlive() && b->isAlive());
    if (a->typeId() != b->typeId() || !a->equals(*b)) return false;
  }
  return true;
}

// --- the drop-shadow family ---

void DropShadowFilter::growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                                  FilterScale scale) {
  *out = in;
  const double q = blurQualityFactor(quality);
  // Half the spread, with ties rounded to even. Blur 4 with factor 1 gives (1 + 4) × 0.5 = 2.5, so
  // 2 pixels; blur 6 gives 3.5, so 4. The unit then converts pixels to the rectangle's
  // coordinates: 2 pixels at unit 20 are 40.
  const int64_t rx = inUnits(unit, roundClamped((1.0 + q * pixelBlur(blurX, scale.x)) * 0.5));
  const int64_t ry = inUnits(unit, roundClamped((1.0 + q * pixelBlur(blurY, scale.y)) * 0.5));
  // The offset goes through polar form and 1/256 pixel steps, so it rounds
  // the way the shadow pass places it; a non-finite offset moves nothing.
  const double ox = scale.x * (distance * std::sin(angle + 1.57079632));
  // With the quarter turn added, ox is about distance × cos(angle) and oy about -distance ×
  // sin(angle); the minus sign in dy below turns the latter round again. A positive angle below
  // 180 degrees thus moves a shadow of positive distance down.
  const double oy = scale.y * (distance * std::cos(angle + 1.57079632));
  int64_t dx = 0, dy = 0;
  if (std::isfinite(ox) && std::isfinite(oy)) {
    const double rho = std::sqrt(oy * oy + ox * ox);
    const double theta = std::atan2(ox, oy);
    // Adding 65536, which is 256 pixels in 1/256 steps, keeps the dividend positive for offsets
    // down to -256 pixels, so the truncating division acts as a floor. Half a pixel to the left
    // gives 65408 / 256 = 255, and less 256 that is -1.
    dx = inUnits(unit, roundClamped(65536.0 + rho * std::sin(theta) * 256.0) / 256 - 256);
    dy = inUnits(unit, roundClamped(65536.0 - rho * std::cos(theta) * 256.0) / 256 - 256);
  }
  if (isBevel) {
    // A bevel reaches out on both sides of the object, so the offset's size is added to every edge
    // whatever its direction.
    outset(out, rx + std::abs(dx), rx + std::abs(dx), ry + std::abs(dy), ry + std::abs(dy));
  } else {
    // The result covers the input and the moved shadow together: the comparisons with 0 keep an
    // edge from moving inward. With rx 2 and dx 4 the left edge stays and the right one moves out
    // by 6.
    outset(out, -std::min<int64_t>(dx - rx, 0), std::max<int64_t>(dx + rx, 0), -std::min<int64_t>(dy - ry, 0),
           std::max<int64_t>(dy + ry, 0));
  }
  // An inner effect draws nothing outside the object, so the growth is cut back to its bounds.
  if (inner) clipTo(objectBounds, out);
}

bool DropShadowFilter::equals(const SurfaceFilter& other) const {
  if (other.typeId() != typeId()) return false;
  const auto& o = sameKind<DropShadowFilter>(other);
  // The comparison is exact. A NaN in a floating-point field makes the filter unequal even to its
  // own clone, since NaN differs from itself.
  return color == o.color && shadowColor == o.shadowColor && blurX == o.blurX && blurY == o.blurY &&
         quality == o.quality && strength == o.strength && angle == o.angle && distance == o.distance &&
         inner == o.inner && knockout == o.knockout && compositeSource == o.compositeSource &&
         isBevel == o.isBevel && full == o.full;
}

std::unique_ptr<SurfaceFilter> DropShadowFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new DropShadowFilter(*this));
}
// Each derived kind needs its own override: the inherited one would copy just the DropShadowFilter
// part and lose the kind.
std::unique_ptr<SurfaceFilter> GlowFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new GlowFilter(*this));
}
std::unique_ptr<SurfaceFilter> BevelFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new BevelFilter(*this));
}
std::unique_ptr<SurfaceFilter> GradientGlowAndBevelFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new GradientGlowAndBevelFilter(*this));
}

const char* GradientGlowAndBevelFilter::className() const {
  // One class serves both script classes, told apart by isBevel alone.
  return isBevel ? "plumo.filters.GradientBevelFilter" : "plumo.filters.GradientGlowFilter";
}

bool GradientGlowAndBevelFilter::equals(const SurfaceFilter& other) const {
  // This also compares isBevel, so a gradient glow never equals a gradient bevel.
  if (!DropShadowFilter::equals(other)) return false;
  const auto& o = sameKind<GradientGlowAndBevelFilter>(other);
  if (numColors != o.numColors) return false;
  // Entries past numColors may hold leftovers, for example from colours cut off by a shorter ratio
  // list, and must not affect the result.
  for (int32_t i = 0; i < numColors; ++i) {
    if (colors[i] != o.colors[i] || ratios[i] != o.ratios[i]) return false;
  }
  return true;
}

// --- blur ---

void BlurFilter::growBounds(const SRECT&, const SRECT& in, SRECT* out, int32_t unit, FilterScale scale) {
  *out = in;
  const double q = blurQualityFactor(quality);
  // Rounds first and halves afterwards, unlike the drop-shadow family: blur 6 with factor 1 gives
  // 7 >> 1 = 3 pixels here, where the shadow's rule gives 4.
  const int64_t rx = inUnits(unit, roundClamped(1.0 + q * pixelBlur(blurX, scale.x)) >> 1);
  const int64_t ry = inUnits(unit, roundClamped(1.0 + q * pixelBlur(blurY, scale.y)) >> 1);
  outset(out, rx, rx, ry, ry);
}

bool BlurFilter::equals(const SurfaceFilter& other) const {
  if (other.typeId() != typeId()) return false;
  const auto& o = sameKind<BlurFilter>(other);
  return blurX == o.blurX && blurY == o.blurY && quality == o.quality;
}

std::unique_ptr<SurfaceFilter> BlurFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new BlurFilter(*this));
}

// --- convolution ---

ConvolutionFilter::ConvolutionFilter(const ConvolutionFilter& other) : SurfaceFilter(other) {
  copyFrom(other);
}

// Replaces the elements with zeros, so callers fill the matrix after this call and earlier values
// are lost. If either side is 0 there is no array at all, and matrixSize is what keeps loops from
// touching it.
void ConvolutionFilter::setMatrixShape(int32_t columns, int32_t rows) {
  PLUMO_DCHECK(columns >= 0 && rows >= 0);
  matrixX = columns;
  matrixY = rows;
  matrixSize = columns * rows;
  matrix = matrixSize > 0 ? std::make_unique<float[]>(matrixSize) : nullptr;
}

void ConvolutionFilter::growBounds(const SRECT&, const SRECT& in, SRECT* out, int32_t unit, FilterScale) {
  *out = in;
  // A pixel is reached from half the matrix away: 3 columns add 1 pixel on each side, 4 or 5 add
  // 2. The scale plays no part.
  const int64_t rx = inUnits(unit, matrixX >> 1), ry = inUnits(unit, matrixY >> 1);
  outset(out, rx, rx, ry, ry);
}

bool ConvolutionFilter::equals(const SurfaceFilter& other) const {
  if (other.typeId() != typeId()) return false;
  const auto& o = sameKind<ConvolutionFilter>(other);
  // The sizes are compared before the elements, so the loop below stays inside both arrays and is
  // skipped when there are none.
  if (matrixX != o.matrixX || matrixY != o.matrixY || matrixSize != o.matrixSize || divisor != o.divisor ||
      bias != o.bias || preserveAlpha != o.preserveAlpha || clamp != o.clamp || color != o.color) {
    return false;
  }
  for (int32_t i = 0; i < matrixSize; ++i) {
    if (matrix[i] != o.matrix[i]) return false;
  }
  return true;
}

std::unique_ptr<SurfaceFilter> ConvolutionFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new ConvolutionFilter(*this));
}

// --- colour matrix ---

void ColorMatrixFilter::prepare() {
  // Picks the form of the matrix for the pixel work: alphaOnly, the fixed-point copy, or neither
  // flag for the float form. Both are cleared first because the early returns below rely on it and
  // the matrix may have changed since the last call.
  fixedReady = alphaOnly = 0;
  const auto& m = matrix;
  bool identityButAlpha = true;
  for (int32_t k = 0; k < kColorMatrixSize; ++k) {
    // Element 18 scales alpha by itself and is judged separately below.
    if (k == 18) continue;
    const float expected = k == 0 || k == 6 || k == 12 ? 1.0f : 0.0f;
    // NaN differs from every number, so it rules out the alpha-only form as well.
    if (m[k] != expected) identityButAlpha = false;
  }
  // The plain identity counts too, with an alpha factor of 1. A factor such as 1.5 moves on to the
  // range test.
  if (identityButAlpha && m[18] >= 0.0f && m[18] <= 1.0f) {
    alphaOnly = 1;
    return;
  }
  // The fixed form only while no row's sum can leave the range its 32-bit
  // products were sized for.
  for (int32_t r = 0; r < 4; ++r) {
    // Positive and negative factors are summed apart because they do not cancel in the worst case:
    // channels with positive factors may be full while the others are 0.
    float positive = 0.0f, negative = 0.0f;
    for (int32_t c = 0; c < 4; ++c) {
      const float v = m[5 * r + c];
      if (!std::isfinite(v)) return;
      if (v > 0.0f) positive += v;
      if (v < 0.0f) negative += v;
    }
    const float offset = m[5 * r + 4];
    // Without an offset a row's positive factors may add up to 15.625, as 15.625 × 2048 = 32000.
    // Four factors of 4.0 give 32768 and keep the float form.
    const float p = 2048.0f * positive + 4.0f * std::max(offset, 0.0f);
    const float n = 2048.0f * negative + 4.0f * std::min(offset, 0.0f);
    // Written so that a NaN entry also keeps the float form.
    if (!(p <= 32000.0f) || !(n >= -32000.0f)) return;
  }
  // Eleven fraction bits: 1.0 becomes 2048 and 0.5 becomes 1024. The range test holds offsets to
  // 8000 either way, so even they fit 32 bits once scaled.
  for (int32_t k = 0; k < kColorMatrixSize; ++k)
    fixedMatrix[k] = static_cast<int32_t>(std::lrint(m[k] * 2048.0f));
  // Set last, so the flag implies a completely filled fixedMatrix.
  fixedReady = 1;
}

// Each output pixel depends on the input pixel at the same place, so the area does not grow.
void ColorMatrixFilter::growBounds(const SRECT&, const SRECT& in, SRECT* out, int32_t, FilterScale) {
  *out = in;
}

bool ColorMatrixFilter::equals(const SurfaceFilter& other) const {
  if (other.typeId() != typeId()) return false;
  const auto& o = sameKind<ColorMatrixFilter>(other);
  // The flags and fixedMatrix follow from the matrix through prepare(), so comparing the matrix is
  // enough.
  for (int32_t k = 0; k < kColorMatrixSize; ++k) {
    if (matrix[k] != o.matrix[k]) return false;
  }
  return true;
}

std::unique_ptr<SurfaceFilter> ColorMatrixFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new ColorMatrixFilter(*this));
}

// --- displacement map ---

DisplacementMapFilter::DisplacementMapFilter(const DisplacementMapFilter& other)
    : SurfaceFilter(other),
      mapPoint(other.mapPoint),
      componentX(other.componentX),
      componentY(other.componentY),
      scaleX(other.scaleX),
      scaleY(other.scaleY),
      mode(other.mode),
      color(other.color),
      premultipliedColor(other.premultipliedColor),
      maxOffsetX(other.maxOffsetX),
      maxOffsetY(other.maxOffsetY),
      mapMeasured(other.mapMeasured) {
  // Goes through the setter, not the initialiser list, so the copy is counted as a further user of
  // the map, which its destructor gives back.
  setMapBitmap(other.m_mapBitmap);
}

DisplacementMapFilter::~DisplacementMapFilter() { setMapBitmap(nullptr); }

void DisplacementMapFilter::copyFrom(const DisplacementMapFilter& other) {
  if (&other == this) return;
  setMapBitmap(other.m_mapBitmap);
  mapPoint = other.mapPoint;
  componentX = other.componentX;
  componentY = other.componentY;
  scaleX = other.scaleX;
  scaleY = other.scaleY;
  mode = other.mode;
  color = other.color;
  premultipliedColor = other.premultipliedColor;
  maxOffsetX = other.maxOffsetX;
  maxOffsetY = other.maxOffsetY;
}

// The names match those parseDisplacementMode accepts, so the four modes survive a round trip;
// "unknown" would be read back as wrap.
const char* displacementModeName(int32_t mode) {
  switch (mode) {
    case kWrapMode:
      return "wrap";
    case kClampMode:
      return "clamp";
    case kIgnoreMode:
      return "ignore";
    case kColorMode:
      return "color";
    default:
      return "unknown";
  }
}

// The new map gains its user before the old one is released, so that setting the map already held
// cannot drop its last user in between. Null is allowed and leaves the filter without a map.
void DisplacementMapFilter::setMapBitmap(FilterMapBitmap* map) {
  if (map) map->addUser();
  if (m_mapBitmap) m_mapBitmap->release();
  m_mapBitmap = map;
}

void DisplacementMapFilter::growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                                       FilterScale scale) {
  const bool sameArea = objectBounds.xmin == in.xmin && objectBounds.xmax == in.xmax &&
                        objectBounds.ymin == in.ymin && objectBounds.ymax == in.ymax;
  *out = in;
  // Outside colour mode the result is clipped to the object's bounds, so an input that already
  // fills them cannot grow and the map need not be measured.
  if (mode != kColorMode && sameArea) return;
  if (!mapMeasured) measureMap();
  // The measured offset is in 1/256 of the scale: scale 10 with maxOffsetX 128 gives 5 pixels. The
  // absolute value is for negative scales, and a NaN scale adds nothing.
  const int64_t ex = inUnits(unit, std::abs(truncClamped(scaleX * scale.x * maxOffsetX / 256)));
  const int64_t ey = inUnits(unit, std::abs(truncClamped(scaleY * scale.y * maxOffsetY / 256)));
  outset(out, ex, ex, ey, ey);
  if (mode != kColorMode) clipTo(objectBounds, out);
}

bool DisplacementMapFilter::equals(const SurfaceFilter& other) const {
  if (other.typeId() != typeId()) return false;
  const auto& o = sameKind<DisplacementMapFilter>(other);
  // Maps are compared by identity, so two bitmaps with the same pixels still make the filters
  // unequal. The measured offsets and premultipliedColor are left out.
  return m_mapBitmap == o.m_mapBitmap && mapPoint.x == o.mapPoint.x && mapPoint.y == o.mapPoint.y &&
         componentX == o.componentX && componentY == o.componentY && scaleX == o.scaleX &&
         scaleY == o.scaleY && mode == o.mode && color == o.color;
}

std::unique_ptr<SurfaceFilter> DisplacementMapFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new DisplacementMapFilter(*this));
}

// --- shader ---

// A copy shares the shader object but not the compiled program: the program
// is compiled again for the copy when it first runs.
ShaderFilter::ShaderFilter(const ShaderFilter& other)
    : SurfaceFilter(other),
      shader(other.shader),
      leftExtension(other.leftExtension),
      rightExtension(other.rightExtension),
      topExtension(other.topExtension),
      bottomExtension(other.bottomExtension),
      owner(other.owner) {}

ShaderFilter::~ShaderFilter() { adoptProgram(nullptr); }

// Takes over a user count that the caller already holds and adds none itself, so a program that is
// shared needs addUser() first, as in setShader. Null just lets go of the held program.
void ShaderFilter::adoptProgram(ShaderFilterProgram* program) {
  if (m_program) m_program->release();
  m_program = program;
}

void ShaderFilter::setShader(const void* newShader, ShaderFilterProgram* newProgram) {
  // For the program already held, the user count stays as it is and just the shader pointer is
  // stored.
  if (newProgram != m_program) {
    if (newProgram) newProgram->addUser();
    adoptProgram(newProgram);
  }
  shader = newShader;
}

void ShaderFilter::copyFrom(const ShaderFilter& other) {
  if (&other == this) return;
  // The held program goes with the shader being replaced, so it is released and not carried over.
  adoptProgram(nullptr);
  leftExtension = other.leftExtension;
  rightExtension = other.rightExtension;
  topExtension = other.topExtension;
  bottomExtension = other.bottomExtension;
  shader = other.shader;
}

void ShaderFilter::growBounds(const SRECT& objectBounds, const SRECT&, SRECT* out, int32_t unit,
                              FilterScale) {
  *out = objectBounds;
  // Starts from the object's bounds, not from the incoming area, so growth by earlier filters is
  // not included. The extensions are in pixels and a negative one moves its edge inward.
  outset(out, inUnits(unit, leftExtension), inUnits(unit, rightExtension), inUnits(unit, topExtension),
         inUnits(unit, bottomExtension));
}

bool ShaderFilter::equals(const SurfaceFilter& other) const {
  // Equality means the same shader object; the extensions, the owner and the compiled program are
  // not compared.
  return other.typeId() == typeId() && shader == sameKind<ShaderFilter>(other).shader;
}

std::unique_ptr<SurfaceFilter> ShaderFilter::clone() const {
  return std::unique_ptr<SurfaceFilter>(new ShaderFilter(*this));
}

}  // namespace render
