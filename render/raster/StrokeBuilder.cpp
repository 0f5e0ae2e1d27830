// Stroke outlines; see StrokeBuilder.h. Offsets and joins work in integer
// device sub-pixels; the miter intersection runs in single precision, the
// offset curves' controls in double, and both round to nearest (lrint in the
// default rounding mode).
#include "render/raster/StrokeBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/geometry/FixedTrig.h"

namespace render {
namespace {

constexpr int kMaxStrokeHalving = 4;  // depths 0 to 4: five levels
constexpr int32_t kDegree = 1 << 16;

bool samePoint(const SPOINT& p, const SPOINT& q) { return p.x == q.x && p.y == q.y; }
SPOINT add(const SPOINT& p, const SPOINT& v) {
  return {player::wrapAdd(p.x, v.x), player::wrapAdd(p.y, v.y)};
}
SPOINT sub(const SPOINT& p, const SPOINT& v) {
  return {player::wrapSub(p.x, v.x), player::wrapSub(p.y, v.y)};
}
SPOINT midpoint(const SPOINT& p, const SPOINT& q) {
  return {int32_t((int64_t(p.x) + q.x) >> 1), int32_t((int64_t(p.y) + q.y) >> 1)};
}

// The normal (dy, -dx) of the direction from p to q.
SPOINT normalOf(const SPOINT& p, const SPOINT& q) {
  return {player::wrapSub(q.y, p.y), player::wrapSub(p.x, q.x)};
}

struct FloatVec {
  float x, y;
};
FloatVec toFloat(const SPOINT& p) { return {float(p.x), float(p.y)}; }

// Where the line s + t·d meets the line through p perpendicular to n; false
// when they are parallel.
bool meetCutLine(FloatVec s, FloatVec d, FloatVec p, FloatVec n, SPOINT* out) {
  const float dn = d.x * n.x + d.y * n.y;
  if (dn == 0.0f) return false;
  const float t = ((p.x - s.x) * n.x + (p.y - s.y) * n.y) / dn;
  *out = {int32_t(std::lrint(s.x + t * d.x)), int32_t(std::lrint(s.y + t * d.y))};
  return true;
}

// The offset of curve c between the offset anchors p1 and p2: the control
// is where the offset tangents meet, so the offset leaves and reaches its
// anchors along the curve's own directions. Scaling one control leg by the
// chord ratio (curveRefit) keeps only one end's direction, and on a sharply
// bent curve the other end then swings the outer side out by over a pixel.
// Where the tangents do not meet a little ahead of both anchors (parallel
// legs, or an inner side folded over by a width beyond the curve's radius),
// the refit is the fallback.
bool offsetCurve(QuadCurve* out, const QuadCurve& c, const SPOINT& p1, const SPOINT& p2) {
  const double d1x = double(c.control.x) - c.anchor1.x, d1y = double(c.control.y) - c.anchor1.y;
  const double d2x = double(c.control.x) - c.anchor2.x, d2y = double(c.control.y) - c.anchor2.y;
  const double w = d1x * d2y - d1y * d2x;
  if (w != 0.0) {
    const double ex = double(p2.x) - p1.x, ey = double(p2.y) - p1.y;
    const double s = (ex * d2y - ey * d2x) / w, u = (ex * d1y - ey * d1x) / w;
    const double x = p1.x + s * d1x, y = p1.y + s * d1y;
    if (s > 0.0 && u > 0.0 && s < 8.0 && u < 8.0 && std::abs(x) < 0x7fffffff && std::abs(y) < 0x7fffffff) {
      player::curveSet(out, p1, {int32_t(std::lrint(x)), int32_t(std::lrint(y))}, p2);
      return true;
    }
  }
  player::curveRefit(out, c, p1, p2);
  return false;
}

// Whether the offset curve lies more than half a sub-pixel off the curve
// moved by the signed half width along its normal, measured across the curve
// at a quarter, half and three quarters. One quadratic follows a sharply bent
// curve's offset only roughly, and where the offset runs level a small error
// across it widens a sub-row's span by many sub-pixels, so such a curve is
// halved until each offset fits.
bool offsetStrays(const QuadCurve& c, const QuadCurve& offset, double halfWidth) {
  auto at = [](const QuadCurve& q, double t, double* x, double* y) {
    const double u = 1.0 - t;
    *x = u * u * q.anchor1.x + 2.0 * u * t * q.control.x + t * t * q.anchor2.x;
    *y = u * u * q.anchor1.y + 2.0 * u * t * q.control.y + t * t * q.anchor2.y;
  };
  for (const double t : {0.25, 0.5, 0.75}) {
    const double u = 1.0 - t;
    const double tx = u * (double(c.control.x) - c.anchor1.x) + t * (double(c.anchor2.x) - c.control.x);
    const double ty = u * (double(c.control.y) - c.anchor1.y) + t * (double(c.anchor2.y) - c.control.y);
    const double length = std::sqrt(tx * tx + ty * ty);
    if (length == 0.0) continue;
    double cx, cy, ox, oy;
    at(c, t, &cx, &cy);
    at(offset, t, &ox, &oy);
    if (std::abs(((ox - cx) * ty - (oy - cy) * tx) / length - halfWidth) > 0.5) return true;
  }
  return false;
}

}  // namespace

void StrokeBuilder::reset(RasterPlayer* owner, const EdgeTarget* edgeTarget, REdge** head, uint16_t flags,
                          uint16_t limit) {
  *this = StrokeBuilder{};
  EdgeBuilder::reset(owner, edgeTarget, head);
  antialiasFactor = edgeTarget ? edgeTarget->antialiasFactor : 1;
  rule = 2;
  strokeFlags = flags;
  miterLimit = limit;
}

void StrokeBuilder::begin(int32_t lineWidth, RColor* lineColor) {
  color1 = lineColor;
  width = std::max(lineWidth, antialiasFactor);
  plainEdges =
      target && target->plainEdges && strokeFlags == 0 && lineColor && lineColor->fillType == kFillSolid;
  if (plainEdges) return;
  started = 0;
  thick = width > 3;
  pendingPoint = {kNoPoint, 0};
  if (!hinted()) return;
  if (antialiasFactor == 4) width &= ~3;
  else if (antialiasFactor == 2 && (width & 1)) width &= ~1;
}

void StrokeBuilder::addLine(const SPOINT& from, const SPOINT& to) {
  QuadCurve line;
  player::curveSetLine(&line, from, to);
  buildCurveEdges(this, line);
}

void StrokeBuilder::addCurve(const QuadCurve& curve) {
  if (plainEdges) return buildCurveEdges(this, curve);
  if (samePoint(curve.anchor1, curve.control) && samePoint(curve.control, curve.anchor2)) return;
  if (!thick && (!hinted() || antialiasFactor == 1)) {
    buildThin(curve);
  } else {
    QuadCurve segment = curve;
    if ((antialiasFactor == 4 || antialiasFactor == 2) && (curve.isLine || hinted())) snap(&segment);
    buildStrokeOutline(segment);
  }
  pendingPoint = curve.anchor2;
}

// Hinted segments sit on pixel centres (odd pixel widths) or boundaries;
// unhinted lines of the common narrow widths are snapped across their axis
// so that one- to three-pixel lines stay sharp.
void StrokeBuilder::snap(QuadCurve* c) const {
  const bool four = antialiasFactor == 4;
  auto centre = [four](int32_t v) { return four ? ((v & ~3) | 2) : (v | 1); };
  auto boundary = [four](int32_t v) { return four ? ((v + 2) & ~3) : ((v + 1) & ~1); };
  if (hinted()) {
    const bool odd = ((width / antialiasFactor) & 1) != 0;
    for (SPOINT* p : {&c->anchor1, &c->control, &c->anchor2}) {
      p->x = odd ? centre(p->x) : boundary(p->x);
      p->y = odd ? centre(p->y) : boundary(p->y);
    }
    if (c->isLine) player::curveSetLine(c, c->anchor1, c->anchor2);
    return;
  }
  bool toCentre;
  if (four && (width == 4 || width == 12)) toCentre = true;
  else if (four && width == 8) toCentre = false;
  else if (!four && (width == 2 || width == 6)) toCentre = true;
  else if (!four && width == 4) toCentre = false;
  else return;
  const int64_t tall = std::abs(int64_t(c->anchor2.y) - c->anchor1.y);
  const int64_t wide = std::abs(int64_t(c->anchor2.x) - c->anchor1.x);
  auto snapped = [&](int32_t v) { return toCentre ? centre(v) : boundary(v); };
  if (c->anchor1.x == c->anchor2.x && (four ? tall > 12 : tall >= 7)) {
    c->anchor1.x = c->anchor2.x = snapped(c->anchor1.x);
  } else if (c->anchor1.y == c->anchor2.y && (four ? wide >= 13 : wide > 6)) {
    c->anchor1.y = c->anchor2.y = snapped(c->anchor1.y);
  } else {
    return;
  }
  player::curveSetLine(c, c->anchor1, c->anchor2);
}

void StrokeBuilder::joinOrStart(const SPOINT& left, const SPOINT& centre, const SPOINT& right) {
  if (!started) {
    firstLeft = left;
    firstCentre = centre;
    firstRight = right;
    firstLeftCurve = currentLeft;
    firstRightCurve = currentRight;
    previousLeft = currentLeft;
    previousRight = currentRight;
    started = 1;
    return;
  }
  const int32_t join = strokeFlags & kJoinMask;
  const bool sameCorner = samePoint(centre, lastCentre);
  if (!thick && !hinted()) {
    addLine(left, lastLeft);
    addLine(lastRight, right);
  } else if (join == kJoinBevel && sameCorner) {
    addLine(left, lastLeft);
    addLine(lastRight, right);
  } else if (join == kJoinMiter && sameCorner) {
    miterJoin(previousLeft, currentLeft, lastCentre, true);
    miterJoin(previousRight, currentRight, lastCentre, false);
  } else {
    roundArc(left, lastLeft, lastCentre);
    roundArc(lastRight, right, lastCentre);
  }
  previousLeft = currentLeft;
  previousRight = currentRight;
}

void StrokeBuilder::buildStrokeOutline(const QuadCurve& c) {
  const SPOINT& a1 = c.anchor1;
  const SPOINT& a2 = c.anchor2;
  SPOINT ns = samePoint(c.control, a1) ? normalOf(a1, a2) : normalOf(a1, c.control);
  SPOINT ne = c.isLine ? ns : samePoint(c.control, a2) ? normalOf(a1, a2) : normalOf(c.control, a2);
  player::pointNormalize(&ns, width / 2);
  player::pointNormalize(&ne, width / 2);
  const SPOINT l1 = add(a1, ns), l2 = add(a2, ne), r1 = sub(a1, ns), r2 = sub(a2, ne);
  if (c.isLine) {
    addLine(l2, l1);
    addLine(r1, r2);
    player::curveSetLine(&currentLeft, l1, l2);
    player::curveSetLine(&currentRight, r1, r2);
  } else {
    QuadCurve left, right;
    const bool leftMeets = offsetCurve(&left, c, l1, l2), rightMeets = offsetCurve(&right, c, r1, r2);
    const double h = width / 2;
    const bool bent = player::curveNeedsSplit(c) || (leftMeets && offsetStrays(c, left, h)) ||
                      (rightMeets && offsetStrays(c, right, -h));
    if (bent && depth <= kMaxStrokeHalving) {
      QuadCurve first, second;
      player::curveSplitHalf(c, &first, &second);
      ++depth;
      buildStrokeOutline(first);
      buildStrokeOutline(second);
      --depth;
      return;
    }
    QuadCurve reversed;
    player::curveReversedCopy(left, &reversed);
    buildCurveEdges(this, reversed);
    buildCurveEdges(this, right);
    currentLeft = left;
    currentRight = right;
  }
  joinOrStart(l1, a1, r1);
  lastLeft = l2;
  lastCentre = a2;
  lastRight = r2;
}

// A thin segment is the band between two copies shifted across its dominant
// axis. Curves are halved until each piece is flat or monotonic with both
// legs along the same axis, so that one shift suits the whole piece.
void StrokeBuilder::buildThin(const QuadCurve& c) {
  const SPOINT &a = c.anchor1, &k = c.control, &b = c.anchor2;
  auto wideLeg = [](const SPOINT& p, const SPOINT& q) {
    return std::abs(int64_t(q.x) - p.x) >= std::abs(int64_t(q.y) - p.y);
  };
  auto between = [](int32_t u, int32_t v, int32_t w) { return (u <= v && v <= w) || (u >= v && v >= w); };
  const bool monotonic = between(a.x, k.x, b.x) && between(a.y, k.y, b.y) && wideLeg(a, k) == wideLeg(k, b);
  if (!c.isLine && !monotonic && player::curveFlatness(c) > 2 && depth <= kMaxStrokeHalving) {
    QuadCurve first, second;
    player::curveSplitHalf(c, &first, &second);
    ++depth;
    buildThin(first);
    buildThin(second);
    --depth;
    return;
  }
  buildThinPiece(c);
}

void StrokeBuilder::buildThinPiece(const QuadCurve& c) {
  const int64_t dx = int64_t(c.anchor2.x) - c.anchor1.x, dy = int64_t(c.anchor2.y) - c.anchor1.y;
  const bool alongY = std::abs(dx) >= std::abs(dy);  // shift across y for a wide segment
  // The sign of the left normal (+ns) along the shift axis.
  const bool leftNegative = alongY ? dx > 0 : dy < 0;
  int32_t low, high;  // the band [v + low, v + high]
  switch (width) {
    case 1:
      low = 0, high = 1;
      break;
    case 2:
      low = -1, high = 1;
      break;
    default:
      leftNegative ? (low = -2, high = 1) : (low = -1, high = 2);
      break;
  }
  const int32_t leftShift = leftNegative ? low : high, rightShift = leftNegative ? high : low;
  auto shifted = [alongY](const QuadCurve& q, int32_t by) {
    QuadCurve out = q;
    for (SPOINT* p : {&out.anchor1, &out.control, &out.anchor2}) (alongY ? p->y : p->x) += by;
    return out;
  };
  const QuadCurve left = shifted(c, leftShift), right = shifted(c, rightShift);
  QuadCurve reversed;
  player::curveReversedCopy(left, &reversed);
  buildCurveEdges(this, reversed);
  buildCurveEdges(this, right);
  currentLeft = left;
  currentRight = right;
  joinOrStart(left.anchor1, c.anchor1, right.anchor1);
  lastLeft = left.anchor2;
  lastCentre = c.anchor2;
  lastRight = right.anchor2;
}

void StrokeBuilder::roundArc(const SPOINT& from, const SPOINT& to, const SPOINT& centre) {
  if (player::approxDistance(from, to) <= 4) return addLine(from, to);
  int32_t alpha = player::pointAngle(from, centre);
  const int32_t beta = player::pointAngle(to, centre);
  while (alpha < beta) alpha += 360 * kDegree;
  const int32_t sweep = alpha - beta;
  if (sweep <= kDegree || sweep > 180 * kDegree) return addLine(from, to);
  const int32_t count = std::max(1, (sweep + 44 * kDegree) / (45 * kDegree));
  const int32_t step = -sweep / count;
  const int32_t r = width / 2;
  const int32_t k = r == 0 ? 0 : player::fixedDiv(r, player::fixedCosDegrees(step / 2, 16, 16));
  SPOINT start = from;
  SPOINT control;
  player::pointFromPolar(&control, k, alpha + step / 2, centre);
  for (int32_t i = 0; i < count; ++i) {
    SPOINT next{}, end = to;
    if (i + 1 < count) {
      player::pointFromPolar(&next, k, alpha + step / 2 + (i + 1) * step, centre);
      end = midpoint(control, next);
    }
    QuadCurve piece;
    player::curveSet(&piece, start, control, end);
    buildCurveEdges(this, piece);
    start = end;
    control = next;
  }
}

void StrokeBuilder::miterJoin(const QuadCurve& incoming, const QuadCurve& outgoing, const SPOINT& centre,
                              bool leftSide) {
  QuadCurve in = incoming, out = outgoing, rest;
  if (!incoming.isLine) player::curveSplitAt(incoming, 0xF000, &rest, &in);
  if (!outgoing.isLine) player::curveSplitAt(outgoing, 0x1000, &out, &rest);
  const SPOINT inEnd = in.anchor2, outStart = out.anchor1;
  // Lines in the order of the side: the left side runs backwards.
  auto path = [&](const SPOINT* points, int n) {
    for (int i = 0; i + 1 < n; ++i) {
      if (leftSide) addLine(points[n - 1 - i], points[n - 2 - i]);
      else addLine(points[i], points[i + 1]);
    }
  };
  const FloatVec s1 = toFloat(in.anchor1), s2 = toFloat(out.anchor1);
  const FloatVec d1{float(in.anchor2.x) - s1.x, float(in.anchor2.y) - s1.y};
  const FloatVec d2{float(out.anchor2.x) - s2.x, float(out.anchor2.y) - s2.y};
  const float w = d1.x * d2.y - d1.y * d2.x;
  const SPOINT bevel[2] = {inEnd, outStart};
  if (w == 0.0f) return path(bevel, 2);
  const float e = ((s1.y - s2.y) * d2.x - (s1.x - s2.x) * d2.y) / w;
  const float f = ((s1.y - s2.y) * d1.x - (s1.x - s2.x) * d1.y) / w;
  if (!(e > 1.0f && f < 0.0f)) return path(bevel, 2);
  const SPOINT m{player::wrapAdd(in.anchor1.x, int32_t(std::lrint(e * d1.x))),
                 player::wrapAdd(in.anchor1.y, int32_t(std::lrint(e * d1.y)))};
  const double ddx = double(centre.x) - m.x, ddy = double(centre.y) - m.y;
  const double distance = std::sqrt(ddx * ddx + ddy * ddy);
  const double limit = double(miterLimit) * width / 256.0;
  if (2.0 * distance <= limit) {
    const SPOINT mitred[3] = {inEnd, m, outStart};
    return path(mitred, 3);
  }
  // Cut the miter by the line perpendicular to the corner's bisector at
  // half the limit from the corner.
  const double keep = 1.0 - limit / (2.0 * distance);
  const FloatVec p{float(m.x + keep * ddx), float(m.y + keep * ddy)};
  const FloatVec n{float(ddx), float(ddy)};
  SPOINT x1, x2;
  if (!meetCutLine(s1, d1, p, n, &x1) || !meetCutLine(s2, d2, p, n, &x2)) return path(bevel, 2);
  const SPOINT cut[4] = {inEnd, x1, x2, outStart};
  path(cut, 4);
}

void StrokeBuilder::squareCap(const SPOINT& from, const SPOINT& to) {
  const int32_t cy = int32_t((int64_t(to.y) - from.y) / 2), cx = int32_t((int64_t(to.x) - from.x) / 2);
  const SPOINT from2{from.x - cy, from.y + cx}, to2{to.x - cy, to.y + cx};
  addLine(from, from2);
  addLine(from2, to2);
  addLine(to2, to);
}

// cap is the start or end cap's bits shifted down to 0 round, 1 none, 2 square.
void StrokeBuilder::endCap(int32_t cap, const SPOINT& from, const SPOINT& to, const SPOINT& centre) {
  if (cap == 1) return addLine(from, to);
  if (cap == 2) return squareCap(from, to);
  roundArc(from, to, centre);
}

void StrokeBuilder::end() {
  if (plainEdges) return;
  const int32_t startCap = (strokeFlags & kStartCapMask) >> 6, endCapBits = (strokeFlags & kEndCapMask) >> 8;
  if (!started) {
    if (pendingPoint.x != kNoPoint) lonePoint();
    return;
  }
  const bool thin = !thick && !hinted();
  if ((strokeFlags & kCapClosedEnds) || !samePoint(firstCentre, lastCentre)) {
    if (thin) {
      addLine(firstLeft, firstRight);
      addLine(lastRight, lastLeft);
      return;
    }
    endCap(endCapBits, lastRight, lastLeft, lastCentre);
    endCap(startCap, firstLeft, firstRight, firstCentre);
    return;
  }
  const int32_t join = strokeFlags & kJoinMask;
  if (thin || join == kJoinBevel) {
    addLine(firstLeft, lastLeft);
    addLine(lastRight, firstRight);
  } else if (join == kJoinMiter) {
    miterJoin(previousLeft, firstLeftCurve, firstCentre, true);
    miterJoin(previousRight, firstRightCurve, firstCentre, false);
  } else {
    roundArc(firstLeft, lastLeft, firstCentre);
    roundArc(lastRight, firstRight, firstCentre);
  }
}

// A subpath that never moved: the start cap draws the half before the
// point, the end cap the half after it.
void StrokeBuilder::lonePoint() {
  const SPOINT p = pendingPoint;
  const int32_t h = width / 2;
  const SPOINT top{p.x, p.y - h}, bottom{p.x, p.y + width - h};
  const int32_t startCap = (strokeFlags & kStartCapMask) >> 6, endCapBits = (strokeFlags & kEndCapMask) >> 8;
  if (!thick && !hinted()) {
    if (endCapBits == 1) return;
    const SPOINT corners[4] = {
        {p.x - h, top.y}, {p.x - h, bottom.y}, {p.x + width - h, bottom.y}, {p.x + width - h, top.y}};
    for (int i = 0; i < 4; ++i) addLine(corners[i], corners[(i + 1) % 4]);
    return;
  }
  if (startCap == 0) roundArc(top, bottom, p);
  if (startCap == 2) {
    addLine(top, {top.x - h, top.y});
    addLine({top.x - h, top.y}, {bottom.x - h, bottom.y});
    addLine({bottom.x - h, bottom.y}, bottom);
  }
  if (endCapBits == 0) roundArc(bottom, top, p);
  if (endCapBits == 2) {
    const int32_t r = width - h;
    addLine(bottom, {bottom.x + r, bottom.y});
    addLine({bottom.x + r, bottom.y}, {top.x + r, top.y});
    addLine({top.x + r, top.y}, top);
  }
  // A cap of kind none leaves its half open: the other half closes along
  // the point's vertical (two none caps draw nothing at all).
  if (startCap == 1 && endCapBits != 1) addLine(top, bottom);
  if (endCapBits == 1 && startCap != 1) addLine(bottom, top);
}

}  // namespace render
