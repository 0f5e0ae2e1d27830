// Cubic flattening: 16.16 halving of large curves, then an explicit stack of
// 8.8 pieces for the small ones.
#include "text/engine/core/CubicFlattener.h"

#include <algorithm>
#include <cstdlib>

namespace cts {
namespace {

// Under this width and height (127 units) a curve fits the 8.8 form.
constexpr int64_t kSmallCurveExtent = 0x7F0000;
// Halvings of an 8.8 piece after which it is drawn as one line anyway.
constexpr int kMaxPieceHalvings = 5;
// Flatness: how far the control points may stray from the chord's thirds,
// in 1/256 of a unit.
constexpr int32_t kFlatness = 150;

// A small curve: per axis start, control, control, end, relative to the box.
struct Piece {
  int16_t x[4];
  int16_t y[4];
  int halvings;
};

bool monotonic(const int16_t v[4]) {
  return (v[0] <= v[1] && v[1] <= v[2] && v[2] <= v[3]) || (v[0] >= v[1] && v[1] >= v[2] && v[2] >= v[3]);
}

bool flatAxis(const int16_t v[4]) {
  if (!monotonic(v)) return false;
  const int32_t d = std::abs(v[3] - v[0]);
  return std::abs(d - 3 * std::abs(v[1] - v[0])) <= kFlatness &&
         std::abs(2 * d - 3 * std::abs(v[2] - v[0])) <= kFlatness;
}

// de Casteljau at t = 1/2: first gets the first half, second the second.
template <typename T, typename Wide>
void halve(const T v[4], T first[4], T second[4]) {
  auto mid = [](T a, T b) { return T((Wide(a) + Wide(b)) >> 1); };
  const T ab = mid(v[0], v[1]), bc = mid(v[1], v[2]), cd = mid(v[2], v[3]);
  const T abc = mid(ab, bc), bcd = mid(bc, cd);
  const T m = mid(abc, bcd);
  first[0] = v[0], first[1] = ab, first[2] = abc, first[3] = m;
  second[0] = m, second[1] = bcd, second[2] = cd, second[3] = v[3];
}

void flattenSmall(SegmentSink& sink, const CubicSegment& s, int32_t minX, int32_t minY) {
  Piece stack[kMaxPieceHalvings + 2];
  int top = 0;
  const int32_t xs[4] = {s.x0, s.x1, s.x2, s.x3};
  const int32_t ys[4] = {s.y0, s.y1, s.y2, s.y3};
  for (int i = 0; i < 4; ++i) {
    stack[0].x[i] = int16_t((int64_t(xs[i]) - minX) >> 8);
    stack[0].y[i] = int16_t((int64_t(ys[i]) - minY) >> 8);
  }
  stack[0].halvings = 0;
  top = 1;
  bool first = true;
  while (top > 0) {
    Piece& p = stack[top - 1];
    if (p.halvings < kMaxPieceHalvings && !(flatAxis(p.x) && flatAxis(p.y))) {
      // The second half takes the piece's slot, the first goes on top.
      Piece whole = p;
      Piece& second = stack[top - 1];
      Piece& firstHalf = stack[top];
      halve<int16_t, int32_t>(whole.x, firstHalf.x, second.x);
      halve<int16_t, int32_t>(whole.y, firstHalf.y, second.y);
      firstHalf.halvings = second.halvings = whole.halvings + 1;
      ++top;
      continue;
    }
    LineSegment line;
    line.kind = kLineSegment;
    line.x0 = first ? s.x0 : int32_t(minX + int64_t(p.x[0]) * 256);
    line.y0 = first ? s.y0 : int32_t(minY + int64_t(p.y[0]) * 256);
    const bool last = top == 1;
    line.x1 = last ? s.x3 : int32_t(minX + int64_t(p.x[3]) * 256);
    line.y1 = last ? s.y3 : int32_t(minY + int64_t(p.y[3]) * 256);
    sink.emit(line);
    first = false;
    --top;
  }
}

}  // namespace

int flattenCubic(SegmentSink& sink, const CubicSegment& segment, int depth) {
  if (depth > kMaxFlattenDepth) return 0;
  const auto [minX, maxX] = std::minmax({segment.x0, segment.x1, segment.x2, segment.x3});
  const auto [minY, maxY] = std::minmax({segment.y0, segment.y1, segment.y2, segment.y3});
  if (int64_t(maxX) - minX < kSmallCurveExtent && int64_t(maxY) - minY < kSmallCurveExtent) {
    flattenSmall(sink, segment, minX, minY);
    return 1;
  }
  const int32_t xs[4] = {segment.x0, segment.x1, segment.x2, segment.x3};
  const int32_t ys[4] = {segment.y0, segment.y1, segment.y2, segment.y3};
  int32_t x1[4], x2[4], y1[4], y2[4];
  halve<int32_t, int64_t>(xs, x1, x2);
  halve<int32_t, int64_t>(ys, y1, y2);
  const CubicSegment firstHalf{x1[0], y1[0], x1[1], y1[1], x1[2], y1[2], x1[3], y1[3], segment.kind};
  const CubicSegment secondHalf{x2[0], y2[0], x2[1], y2[1], x2[2], y2[2], x2[3], y2[3], segment.kind};
  if (!flattenCubic(sink, firstHalf, depth + 1)) return 0;
  return flattenCubic(sink, secondHalf, depth + 1);
}

}  // namespace cts
