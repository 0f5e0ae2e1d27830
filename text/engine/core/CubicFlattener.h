// Replaces a cubic Bezier segment of a glyph outline by line segments for the
// consumers of glyph paths, which take straight segments only.
//
// The curve is halved in 16.16 until its bounding box is under 127 units in
// both directions; then it is flattened in 8.8 relative to that box, where a
// piece counts as flat once its control points lie within 150/256 of a unit
// of the thirds of its chord in each direction. The first line starts and the
// last line ends exactly at the segment's own 16.16 end points.
#pragma once

#include <cstdint>

namespace cts {

enum SegmentKind : uint32_t { kLineSegment = 2 };

// Start point, two control points and end point, signed 16.16.
struct CubicSegment {
  int32_t x0, y0, x1, y1, x2, y2, x3, y3;
  uint32_t kind;
};

struct LineSegment {
  int32_t x0, y0, x1, y1;
  uint32_t kind;  // kLineSegment
};

class SegmentSink {
 public:
  virtual void emit(const LineSegment& line) = 0;

 protected:
  ~SegmentSink() = default;
};

// Deeper than this many 16.16 halvings, flattening gives up.
inline constexpr int kMaxFlattenDepth = 10;

// 1 when the whole curve was emitted, 0 when the depth limit was reached
// (the lines of the pieces before that point have been emitted). Callers
// start with depth 0.
int flattenCubic(SegmentSink& sink, const CubicSegment& segment, int depth);

}  // namespace cts
