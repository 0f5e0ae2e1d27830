// Quadratic Bezier segments in integer coordinates: the records that
// shapes, strokes and the rasterizer's edges are built from, with
// subdivision, bounds, refitting and the ray-crossing count of hit tests.
//
// Invariant: every split or copy carries isLine over to its results; for a
// line the control point is the anchors' midpoint and not a shape point.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace player {

// B(t) = (1-t)^2 anchor1 + 2t(1-t) control + t^2 anchor2.
struct QuadCurve {
  SPOINT anchor1, control, anchor2;
  uint8_t isLine;
};

void curveSet(QuadCurve* out, const SPOINT& anchor1, const SPOINT& control, const SPOINT& anchor2);
void curveSetFromFloats(QuadCurve* out, const FloatPoint& anchor1, const FloatPoint& control,
                        const FloatPoint& anchor2);
void curveSetLine(QuadCurve* out, const SPOINT& anchor1, const SPOINT& anchor2);
void curveLineFromPoints(const SPOINT& anchor1, const SPOINT& anchor2, QuadCurve* out);
void curveSetLineFromFloats(QuadCurve* out, const FloatPoint& anchor1, const FloatPoint& anchor2);
void curveReverse(QuadCurve* curve);
void curveReversedCopy(const QuadCurve& src, QuadCurve* out);
void curveControlBounds(SRECT* out, const QuadCurve& curve);
void curveTightBounds(SRECT* out, const QuadCurve& curve);
int32_t curveFlatness(const QuadCurve& curve);
void curveSplitHalf(const QuadCurve& src, QuadCurve* first, QuadCurve* second);
// t is 16.16, 0 to 0x10000.
void curveSplitAt(const QuadCurve& src, int32_t t, QuadCurve* first, QuadCurve* second);
bool curveNeedsSplit(const QuadCurve& curve);
void curveRefit(QuadCurve* out, const QuadCurve& reference, const SPOINT& anchor1, const SPOINT& anchor2);
// Crossings of the ray from point toward +x; depth is 0 at the top call.
int16_t curveCrossings(const QuadCurve& curve, const SPOINT& point, int16_t depth);

}  // namespace player
