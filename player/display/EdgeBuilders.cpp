// Edge builders that need no movie records: the rectangle and line edges,
// and the bitmap fills of bitmap display objects (with pixel snapping) and
// of video frames over their character bounds.
//
// Invariant: a bitmap or video build makes exactly one colour, the whole
// colour list of the object, and its edges are the character bounds under
// the (snapped) state matrix.
#include "player/display/EdgeBuilders.h"

#include <algorithm>
#include <cmath>

#include "player/display/SObject.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/RasterContext.h"

namespace player {

using render::RColor;
using render::REdge;

namespace {

// Saturates instead of wrapping, so 40000 is stored as 32767 and an edge far outside stays on its
// own side.
int16_t clampToInt16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// A multiplier of 256 stands for 1.0, so an alpha of 256 with addition 0 lowers nothing. With
// flags at 0 the pairs are ignored.
bool lowersAlpha(const ColorTransform& xform) {
  const ColorPair alpha = xform.pairs[kAlphaChannel];
  return xform.flags != 0 && (alpha.multiplier < 256 || alpha.addition < 0);
}

}  // namespace

// True when one bitmap pixel, 20 twips wide, covers one device pixel. The matrix maps twips to
// subpixels, so at factor 4 both scales must be within 10/65536 of 4 / 20 = 0.2. Translation is
// not looked at.
bool matrixIsPixelExact(const MATRIX& m, int32_t factor) {
  auto nearScale = [factor](double value) { return std::fabs(value - factor / 20.0) <= 10.0 / 65536; };
  return matrixIsPositiveScale(m) && nearScale(matrixGetA(m)) && nearScale(matrixGetD(m));
}

// Rounds the translation to the nearest whole device pixel, halves upwards: at factor 4, 5 becomes
// (5 + 2) & -4 = 4 and 6 becomes 8. The mask works only for a factor that is a power of two. Mode
// 2 snaps only a pixel-exact matrix.
void snapBitmapTranslation(MATRIX* m, int32_t factor, uint8_t pixelSnapping) {
  if (factor <= 1 || !(pixelSnapping == 1 || (pixelSnapping == 2 && matrixIsPixelExact(*m, factor)))) return;
  m->tx = wrapAdd(m->tx, factor >> 1) & -factor;
  m->ty = wrapAdd(m->ty, factor >> 1) & -factor;
}

MATRIX deviceFillMatrix(const MATRIX& toSubpixels, int32_t factor, int32_t translationScale) {
  MATRIX out{0, 0, 0, 0, 0, 0, kFloatForm};
  // The product is formed in 64 bits, since tx times 256 can pass the 32-bit range before the
  // division brings it down. With translationScale 1 and factor 4, a tx of 8 gives 8 * 256 / 4 =
  // 512.
  const int64_t scale = int64_t(65536 / 256) * translationScale;
  matrixSetFromDoubles(&out, matrixGetA(toSubpixels) / factor, matrixGetB(toSubpixels) / factor,
                       matrixGetC(toSubpixels) / factor, matrixGetD(toSubpixels) / factor,
                       int32_t(int64_t(toSubpixels.tx) * scale / factor),
                       int32_t(int64_t(toSubpixels.ty) * scale / factor));
  return out;
}

void refitScale9Fills(std::span<const Scale9Fill> fills, int32_t factor, const PlayerVersion* player) {
  for (const Scale9Fill& f : fills) {
    const SRECT& unmapped = f.colour->boundsRecord[0];
    const SRECT& mapped = f.colour->boundsRecord[1];
    // An empty rectangle gives no usable mapping, so that fill keeps the matrix it has.
    if (rectIsEmpty(unmapped) || rectIsEmpty(mapped)) continue;
    MATRIX r, from = f.toSubpixels, combined;
    matrixRectToRect(unmapped, mapped, &r, player);
    // Starts from the stored toSubpixels, not from the matrix in the cache, so refitting twice
    // does not apply the mapping twice.
    matrixConcat(&from, &r, &combined);
    const MATRIX device = deviceFillMatrix(combined, factor, f.translationScale);
    if (render::GradientFillCache* g = f.colour->gradientCache()) g->matrix = device;
    if (render::BitmapFillCache* b = f.colour->bitmapCache()) b->matrix = device;
  }
}

// With a stroke builder the line goes there alone, and neither head nor pool is touched. Otherwise
// one edge is put at the front of the list.
void addLineEdge(const SPOINT& p0, const SPOINT& p1, RColor* colour, uint8_t kind, bool keepHorizontal,
                 REdge** head, render::StrokeBuilder* stroke, gc::FixedAlloc* pool) {
  QuadCurve q;
  if (stroke) {
    curveSetLine(&q, p0, p1);
    stroke->addCurve(q);
    return;
  }
  if (p0.y == p1.y && !keepHorizontal) return;
  // Edges are stored with y1 <= y2, and direction remembers the turn: a line from y 100 to y 40 is
  // kept as 40 to 100 with direction -1.
  const bool swapped = p1.y < p0.y;
  curveSetLine(&q, swapped ? p1 : p0, swapped ? p0 : p1);
  auto* e = static_cast<REdge*>(pool->alloc(sizeof(REdge), gc::kFixedMayFail));
  // A failed allocation drops this edge and leaves the list intact.
  if (!e) return;
  // The pool hands out raw memory and no constructor runs, so a field left out here would hold
  // garbage.
  e->nextInBucket = nullptr;
  e->x1 = clampToInt16(q.anchor1.x);
  e->y1 = clampToInt16(q.anchor1.y);
  e->cx = clampToInt16(q.control.x);
  e->cy = clampToInt16(q.control.y);
  e->x2 = clampToInt16(q.anchor2.x);
  e->y2 = clampToInt16(q.anchor2.y);
  e->direction = swapped ? -1 : 1;
  e->rule = kind;
  e->color1 = colour;
  e->color2 = nullptr;
  e->straight = curveFlatness(q) < 2;
  e->paintOrder = 0;
  e->next = *head;
  *head = e;
}

// The corners are transformed one by one, so a rotated rectangle keeps its shape. Upright and
// without keepHorizontal, only the two vertical edges remain, the form fillSolidRectOnGpu looks
// for.
void addRectEdges(const SRECT& rect, const MATRIX& m, RColor* colour, RectEdgeOptions options, REdge** head,
                  render::StrokeBuilder* stroke, gc::FixedAlloc* pool) {
  SPOINT corner[4];
  for (int i = 0; i < 4; ++i) {
    SPOINT p;
    rectGetPoint(rect, i, &p);
    matrixTransformPoint(m, p, &corner[i]);
  }
  if (stroke) stroke->begin(stroke->width, colour);
  const bool other = options.keepHorizontal && options.version9OrLater;
  // Each order repeats its first corner to close the outline. The second starts at the opposite
  // corner and runs the other way round.
  static constexpr int kUsual[5] = {0, 3, 2, 1, 0};
  static constexpr int kOther[5] = {2, 3, 0, 1, 2};
  const int* order = other ? kOther : kUsual;
  for (int i = 0; i < 4; ++i) {
    addLineEdge(corner[order[i]], corner[order[i + 1]], colour, other ? 1 : 2, options.keepHorizontal, head,
                stroke, pool);
  }
  if (stroke) stroke->end();
}

// Expects both lists of the object to be empty, as buildEdges ensures, because m_colors is
// overwritten without freeing. An early return leaves them empty.
void SObject::buildBitmapEdges(const DrawState& state, const BitmapDrawSource& source, bool hitOnly,
                               bool video) {
  render::SBitmapCore* bitmap = source.bitmap;
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 || !m_character) return;
  render::RasterContext* context = rasterContext();
  const int16_t clipDepth = m_props->clipDepth;
  auto* c = new RColor(context);
  c->setType(clipDepth ? render::kFillClip : render::kFillBitmap);
  c->next = nullptr;
  m_colors = c;
  gc::FixedAlloc* pool = host()->playerRole().rasterPlayer()->edgeAllocator();
  const SRECT& bounds = m_character->bounds;
  // Hit tests and clip layers need only the outline, so no bitmap fill is set up and the matrix
  // stays unsnapped.
  if (hitOnly || clipDepth) {
    addRectEdges(bounds, state.matrix, c, {}, &m_edges, nullptr, pool);
    return;
  }
  const int32_t factor = context ? context->m_antialiasFactor : 1;
  MATRIX m = state.matrix;
  MATRIX fill;
  if (!video) {
    const bool aligned = matrixIsPixelExact(m, factor);
    snapBitmapTranslation(&m, factor, source.pixelSnapping);
    if (aligned) {
      // At one bitmap pixel per device pixel the fill is a pure 16.16 translation: tx 40 at factor
      // 4 is 10 pixels, or 0xA0000.
      fill = {0x10000,   0, 0, 0x10000, wrapMul(m.tx / factor, 0x10000), wrapMul(m.ty / factor, 0x10000),
              kFixedForm};
    } else {
      // Bitmap pixels go to twips (times 20), then through the state matrix to subpixels, and
      // deviceFillMatrix divides by the factor.
      MATRIX toTwips, toSubpixels, outer = m;
      matrixSetFixedScale(20 << 16, 20 << 16, &toTwips);
      matrixConcat(&toTwips, &outer, &toSubpixels);
      fill = deviceFillMatrix(toSubpixels, factor);
    }
  } else {
    // A video frame is stretched over the character bounds whatever its own size, and its
    // translation is never snapped.
    const SRECT pixels{0, bitmap->width, 0, bitmap->height};
    MATRIX toTwips, toSubpixels, outer = m;
    matrixRectToRect(pixels, bounds, &toTwips, host()->playerRole().rasterPlayer());
    matrixConcat(&toTwips, &outer, &toSubpixels);
    fill = deviceFillMatrix(toSubpixels, factor);
  }
  const bool smooth = video ? false : source.smoothing;
  c->setBitmapFill(state.colorTransform, bitmap, bitmap->hasAlpha, fill, true, smooth);
  c->blend = lowersAlpha(state.colorTransform) || bitmap->hasAlpha ? render::kBlendTransparent
                                                                   : render::kBlendOpaque;
  c->buildCache();
  // Uses the same snapped matrix as the fill; with state.matrix the outline could sit a fraction
  // of a pixel off the image.
  addRectEdges(bounds, m, c, {}, &m_edges, nullptr, pool);
}

}  // namespace player
