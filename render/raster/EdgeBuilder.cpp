// Cutting curves and lines into y-monotonic edges. Coordinates arrive as
// 32-bit device sub-pixels from any transform a movie asks for, so every
// sum and difference of them is formed in 64 bits; what cannot be stored in
// int16 is split, clamped to a vertical edge outside the clip range, or
// dropped, never truncated.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "render/raster/REdge.h"

namespace render {
namespace {

constexpr int32_t kClampMin = -32640;
constexpr int32_t kClampMax = 32639;
constexpr int kMaxSplitDepth = 16;  // deeper parts are dropped
constexpr int kMaxClampDepth = 15;  // deeper out-of-range edges are dropped
constexpr int64_t kMaxCurveExtent = 256;
constexpr int64_t kMaxLineExtent = 32768;

bool fitsInt16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// The 16.16 quotient of two 64-bit values, halves rounded away from zero as
// fixedDiv does, limited to a curve parameter.
int32_t curveParameter(int64_t numerator, int64_t denominator) {
  const int64_t q = numerator * (int64_t(1) << 17) / denominator;
  const int64_t h = q >> 1, k = q & 1;
  return static_cast<int32_t>(std::clamp<int64_t>(h >= 0 ? h + k : h - k, 0, 0x10000));
}

// Both parts of a split, built in order under the depth limit.
void buildParts(EdgeBuilder* b, const QuadCurve& first, const QuadCurve& second) {
  if (++b->depth <= kMaxSplitDepth) {
    buildCurveEdges(b, first);
    buildCurveEdges(b, second);
  }
  --b->depth;
}

void buildHalves(EdgeBuilder* b, const QuadCurve& curve) {
  QuadCurve first, second;
  player::curveSplitHalf(curve, &first, &second);
  buildParts(b, first, second);
}

// Splits at the y extremum of the curve as given, so that both parts are
// y-monotonic.
void buildSplitAtExtremum(EdgeBuilder* b, const QuadCurve& curve) {
  const int64_t ay = curve.anchor1.y, cy = curve.control.y, by = curve.anchor2.y;
  QuadCurve first, second;
  player::curveSplitAt(curve, curveParameter(ay - cy, ay + by - 2 * cy), &first, &second);
  buildParts(b, first, second);
}

// The control point lies within 1 of the chord midpoint.
bool isFlatCurve(const SPOINT& a, const SPOINT& c, const SPOINT& e) {
  const int64_t mx = (int64_t(a.x) + e.x) >> 1, my = (int64_t(a.y) + e.y) >> 1;
  const int64_t dx = std::abs(mx - c.x), dy = std::abs(my - c.y);
  return dx + dy - (std::min(dx, dy) >> 1) <= 1;
}

void addBounds(EdgeBuilder* b, SPOINT a, SPOINT c, SPOINT e, bool straight) {
  if (b->transformBounds) {
    player::matrixTransformPoint(b->matrix, a, &a);
    player::matrixTransformPoint(b->matrix, c, &c);
    player::matrixTransformPoint(b->matrix, e, &e);
  }
  SRECT r;
  if (straight) {
    player::rectFromPoints(a, e, &r);
  } else {
    QuadCurve q;
    player::curveSet(&q, a, c, e);
    player::curveTightBounds(&r, q);
  }
  const int32_t flags = b->boundsFlags;
  for (RColor* colour : {b->color1, b->color2}) {
    if (!colour) continue;
    const bool fill = colour->fillType == kFillBitmap || colour->fillType == kFillGradient;
    if ((flags & kBoundsFirstRectFills) ? fill : (flags & kBoundsFirstRect) != 0)
      player::rectUnion(colour->boundsRecord[0], r, &colour->boundsRecord[0]);
    if ((flags & kBoundsSecondRect) && fill)
      player::rectUnion(colour->boundsRecord[1], r, &colour->boundsRecord[1]);
  }
}

}  // namespace

void EdgeBuilder::reset(RasterPlayer* owner, const EdgeTarget* edgeTarget, REdge** head) {
  *this = EdgeBuilder{};
  movieVersion = owner ? owner->effectiveMovieVersion() : 0;
  player = owner;
  target = edgeTarget;
  listHead = head;
}

void buildCurveEdges(EdgeBuilder* b, const QuadCurve& curve) {
  SPOINT a = curve.anchor1, c = curve.control, e = curve.anchor2;
  int8_t direction = 1;
  if (e.y < a.y) {
    std::swap(a, e);
    direction = -1;
  }
  const bool line = curve.isLine;
  if (!line && c.y < a.y) {
    if (int64_t(a.y) - c.y > 2) return buildSplitAtExtremum(b, curve);
    c.y = a.y;
  } else if (!line && c.y > e.y) {
    if (int64_t(c.y) - e.y > 2) return buildSplitAtExtremum(b, curve);
    c.y = e.y;
  }

  const int64_t height = int64_t(e.y) - a.y, width = std::abs(int64_t(e.x) - a.x);
  const bool tooLarge = line ? height > kMaxLineExtent || width > kMaxLineExtent
                             : height > kMaxCurveExtent || (b->movieVersion >= 8 && width > kMaxCurveExtent);
  if (tooLarge) return buildHalves(b, curve);
  if (height == 0) return;

  if (b->boundsFlags) {
    addBounds(b, a, c, e, line);
    if (b->boundsFlags & kBoundsOnly) return;
  }

  const uint8_t straight = line || isFlatCurve(a, c, e);
  if (!(fitsInt16(a.x) && fitsInt16(a.y) && fitsInt16(c.x) && fitsInt16(c.y) && fitsInt16(e.x) &&
        fitsInt16(e.y))) {
    SRECT box{std::min(a.x, e.x), std::max(a.x, e.x), a.y, e.y};
    if (!line)
      box = {std::min(box.xmin, c.x), std::max(box.xmax, c.x), std::min(box.ymin, c.y),
             std::max(box.ymax, c.y)};
    if (box.ymax < kClampMin || box.ymin > kClampMax) return;
    int32_t x;
    if (box.xmax < kClampMin) {
      x = kClampMin;
    } else if (box.xmin > kClampMax) {
      x = kClampMax;
    } else {
      if (b->depth <= kMaxClampDepth) buildHalves(b, curve);
      return;
    }
    // Wholly beside the representable range: a vertical edge there keeps
    // the winding of the rows it covers.
    a = {x, std::max(a.y, kClampMin)};
    e = {x, std::min(e.y, kClampMax)};
    c = {x, (a.y + e.y) / 2};
  }

  if (!b->player) return;
  auto* edge = static_cast<REdge*>(b->player->edgeAllocator()->alloc(sizeof(REdge), gc::kFixedMayFail));
  if (!edge) return;
  *edge = {*b->listHead, nullptr,          b->color1,    b->color2,    int16_t(a.x),
           int16_t(a.y), int16_t(c.x),     int16_t(c.y), int16_t(e.x), int16_t(e.y),
           straight,     uint8_t(b->rule), direction,    b->paintOrder};
  *b->listHead = edge;
}

void freeEdgeList(RasterPlayer* player, REdge* list) {
  while (list) {
    REdge* next = list->next;
    player->edgeAllocator()->free(list);
    list = next;
  }
}

int32_t buildQuadEdges(const SPOINT corners[4], RColor* fill, REdge out[4]) {
  auto clamp = [](int32_t v) { return std::clamp<int32_t>(v, -32767, 32767); };
  int32_t count = 0;
  for (int32_t j = 0; j < 4; ++j) {
    SPOINT a = corners[j], b = corners[(j + 1) % 4];
    if (int16_t(a.y) == int16_t(b.y)) continue;
    a = {clamp(a.x), clamp(a.y)};
    b = {clamp(b.x), clamp(b.y)};
    if (b.y < a.y) std::swap(a, b);
    QuadCurve q;
    player::curveSetLine(&q, a, b);
    REdge& e = out[count];
    e.next = nullptr;
    e.nextInBucket = nullptr;
    e.color1 = fill;
    e.color2 = nullptr;
    e.x1 = int16_t(q.anchor1.x);
    e.y1 = int16_t(q.anchor1.y);
    e.cx = int16_t(q.control.x);
    e.cy = int16_t(q.control.y);
    e.x2 = int16_t(q.anchor2.x);
    e.y2 = int16_t(q.anchor2.y);
    e.straight = player::curveFlatness(q) < 2;
    e.rule = 1;
    e.direction = 0;
    e.paintOrder = 0;
    if (count > 0) out[count - 1].next = &e;
    ++count;
  }
  return count;
}

}  // namespace render
