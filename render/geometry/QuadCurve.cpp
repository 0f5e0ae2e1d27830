// Quadratic curve operations. Halvings are arithmetic shifts (floor), and
// the parameter steps use the rounding 16.16 product.
#include "render/geometry/QuadCurve.h"

#include <algorithm>

namespace player {

namespace {

// The sum is taken in 64 bits so two large coordinates cannot overflow, and the shift floors: -3
// and 0 give -2, not -1.
int32_t halfSum(int32_t p, int32_t q) { return static_cast<int32_t>((int64_t(p) + q) >> 1); }
SPOINT midpoint(const SPOINT& p, const SPOINT& q) { return {halfSum(p.x, q.x), halfSum(p.y, q.y)}; }

// p + t·(q - p), the de Casteljau step.
int32_t lerp(int32_t p, int32_t q, int32_t t) { return wrapAdd(p, fixedMul(t, wrapSub(q, p))); }
SPOINT lerp(const SPOINT& p, const SPOINT& q, int32_t t) { return {lerp(p.x, q.x, t), lerp(p.y, q.y, t)}; }

SPOINT roundPoint(const FloatPoint& p) { return {roundToInt(p.x), roundToInt(p.y)}; }

// The curve's extreme value on one axis, or a1 when it has none inside.
int32_t axisExtremum(int32_t a1, int32_t c, int32_t a2) {
  // On this axis the curve is a1 - 2tp + t²q with p = a1 - c and q = a1 - 2c + a2, so its slope is
  // zero at t = p/q.
  const int32_t p = wrapSub(a1, c);
  const int32_t q = wrapSub(wrapAdd(a1, a2), wrapMul(2, c));
  // A zero q fails both halves of this test, which keeps the division below from seeing a zero
  // divisor. Equal signs with |p| <= |q| place t between 0 and 1; the 64-bit absolute values keep
  // INT32_MIN representable.
  const bool sameSign = (p >= 0 && q > 0) || (p <= 0 && q < 0);
  if (!sameSign || std::abs(int64_t(p)) > std::abs(int64_t(q))) return a1;
  const int32_t t = p == 0 ? 0 : fixedDiv(p, q);
  // For a1 = 0, c = 10, a2 = 0: p = -10, q = -20, t = 0x8000, and the result is -5 + 0 + 10 = 5,
  // half the control's height.
  return wrapSub(wrapAdd(fixedMul(fixedMul(t, t), q), a1), wrapMul(2, fixedMul(t, p)));
}

}  // namespace

void curveSet(QuadCurve* out, const SPOINT& anchor1, const SPOINT& control, const SPOINT& anchor2) {
  *out = {anchor1, control, anchor2, 0};
}

void curveSetFromFloats(QuadCurve* out, const FloatPoint& anchor1, const FloatPoint& control,
                        const FloatPoint& anchor2) {
  *out = {roundPoint(anchor1), roundPoint(control), roundPoint(anchor2), 0};
}

void curveSetLine(QuadCurve* out, const SPOINT& anchor1, const SPOINT& anchor2) {
  *out = {anchor1, midpoint(anchor1, anchor2), anchor2, 1};
}
void curveLineFromPoints(const SPOINT& anchor1, const SPOINT& anchor2, QuadCurve* out) {
  curveSetLine(out, anchor1, anchor2);
}

void curveSetLineFromFloats(QuadCurve* out, const FloatPoint& anchor1, const FloatPoint& anchor2) {
  // The midpoint is taken before rounding, so it can differ from the one curveSetLine derives from
  // rounded anchors: 0.4 and 1.4 give 0.9 and so 1, while 0 and 1 would give 0.
  const FloatPoint mid = {(anchor1.x + anchor2.x) * 0.5f, (anchor1.y + anchor2.y) * 0.5f};
  *out = {roundPoint(anchor1), roundPoint(mid), roundPoint(anchor2), 1};
}

void curveReverse(QuadCurve* curve) { std::swap(curve->anchor1, curve->anchor2); }
void curveReversedCopy(const QuadCurve& src, QuadCurve* out) {
  *out = src;
  curveReverse(out);
}

void curveControlBounds(SRECT* out, const QuadCurve& curve) {
  const QuadCurve c = curve;
  rectFromPoints(c.anchor1, c.anchor2, out);
  // The curve stays inside the triangle of its three points, so this box holds it but may be
  // larger than needed. A line's control adds nothing and is skipped.
  if (!c.isLine) rectIncludePoint(c.control, out);
}

void curveTightBounds(SRECT* out, const QuadCurve& curve) {
  const QuadCurve c = curve;
  rectFromPoints(c.anchor1, c.anchor2, out);
  if (c.isLine) return;
  // The two extremes may occur at different t, so this point need not lie on the curve. Each
  // coordinate is still a value the curve reaches (up to rounding), and an axis without an inner
  // extreme yields anchor1's, which leaves the box unchanged.
  const SPOINT extreme = {axisExtremum(c.anchor1.x, c.control.x, c.anchor2.x),
                          axisExtremum(c.anchor1.y, c.control.y, c.anchor2.y)};
  rectIncludePoint(extreme, out);
}

// Measures from the control to the middle of the chord, which is twice the distance of the curve's
// own t = 1/2 point from there.
int32_t curveFlatness(const QuadCurve& curve) {
  if (curve.isLine) return 0;
  const SPOINT mid = midpoint(curve.anchor1, curve.anchor2);
  return vectorApproxLength({wrapSub(mid.x, curve.control.x), wrapSub(mid.y, curve.control.y)});
}

void curveSplitHalf(const QuadCurve& src, QuadCurve* first, QuadCurve* second) {
  // Working from a copy lets either output be the source curve itself.
  const QuadCurve s = src;
  const SPOINT q1 = midpoint(s.anchor1, s.control), q2 = midpoint(s.control, s.anchor2);
  // Both halves store this same point, so no gap opens between them whatever the rounding.
  const SPOINT m = midpoint(q1, q2);
  *first = {s.anchor1, q1, m, s.isLine};
  *second = {m, q2, s.anchor2, s.isLine};
}

// The parameter t is 16.16: 0 collapses the first part onto anchor1, and 0x10000 collapses the
// second onto anchor2.
void curveSplitAt(const QuadCurve& src, int32_t t, QuadCurve* first, QuadCurve* second) {
  const QuadCurve s = src;
  const SPOINT p01 = lerp(s.anchor1, s.control, t), p12 = lerp(s.control, s.anchor2, t);
  const SPOINT m = lerp(p01, p12, t);
  *first = {s.anchor1, p01, m, s.isLine};
  *second = {m, p12, s.anchor2, s.isLine};
}

bool curveNeedsSplit(const QuadCurve& curve) {
  if (curve.isLine) return false;
  const int32_t d = approxDistance(curve.control, midpoint(curve.anchor1, curve.anchor2));
  // With the control 20 above the chord's middle, a chord of 10 asks for a split (10 < 40) and one
  // of 100 does not. Doubling in 64 bits cannot overflow.
  return d > 6 && int64_t(approxDistance(curve.anchor1, curve.anchor2)) < 2 * int64_t(d);
}

void curveRefit(QuadCurve* out, const QuadCurve& reference, const SPOINT& anchor1, const SPOINT& anchor2) {
  // The copies allow out to be the reference, or the anchors to be points inside out.
  const QuadCurve ref = reference;
  const SPOINT a1 = anchor1, a2 = anchor2;
  const int32_t r = pointDistance(ref.anchor1, ref.anchor2);
  // k is the ratio of new to old chord length in 16.16. A reference with coinciding anchors has no
  // ratio, so its control offset is carried over unscaled.
  int32_t k = 0x10000;
  if (r > 0) {
    const int32_t n = pointDistance(a1, a2);
    k = n == 0 ? 0 : fixedDiv(n, r);
  }
  const SPOINT e1 = {wrapSub(ref.control.x, ref.anchor1.x), wrapSub(ref.control.y, ref.anchor1.y)};
  const SPOINT e2 = {wrapSub(ref.control.x, ref.anchor2.x), wrapSub(ref.control.y, ref.anchor2.y)};
  // The offset is taken from the end farther from the control, with ties going to anchor2. It is
  // scaled but not rotated: chord (0,0)-(10,0) with control (5,5), refitted to (0,0)-(20,0), gives
  // k = 2 and control (20 - 10, 0 + 10) = (10,10).
  const bool fromEnd = vectorApproxLength(e2) >= vectorApproxLength(e1);
  const SPOINT& base = fromEnd ? a2 : a1;
  const SPOINT& offset = fromEnd ? e2 : e1;
  const SPOINT control = {wrapAdd(base.x, fixedMul(k, offset.x)), wrapAdd(base.y, fixedMul(k, offset.y))};
  curveSet(out, a1, control, a2);
}

// Counts crossings of the ray from the point towards larger x. Callers start with a small depth,
// since it only limits the recursion.
int16_t curveCrossings(const QuadCurve& curve, const SPOINT& point, int16_t depth) {
  SRECT bounds;
  curveControlBounds(&bounds, curve);
  // The y range is half-open: a ray through the top edge counts, one
  // through the bottom edge does not, so shared endpoints count once.
  if (bounds.xmax < point.x || point.y < bounds.ymin || point.y >= bounds.ymax) return 0;
  // Splitting is needed only while the point is inside the control box; otherwise the box lies
  // wholly to its right. The depth and size limits end the recursion for a point on or very near
  // the curve.
  if (rectContainsPoint(bounds, point) && depth <= 11 && rectDiagonal(bounds) > 4) {
    QuadCurve first, second;
    curveSplitHalf(curve, &first, &second);
    const int16_t next = static_cast<int16_t>(depth + 1);
    return static_cast<int16_t>(curveCrossings(first, point, next) + curveCrossings(second, point, next));
  }
  // The chord now decides. A piece that passes the ray's level and comes back counts 0 instead of
  // 2, which leaves the parity unchanged.
  const int32_t y1 = curve.anchor1.y, y2 = curve.anchor2.y;
  if (y1 == y2) return 0;
  return std::min(y1, y2) <= point.y && point.y < std::max(y1, y2) ? 1 : 0;
}

}  // namespace player
