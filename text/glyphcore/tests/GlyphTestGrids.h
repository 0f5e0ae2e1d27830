// Paths, attributes and distance grids for the tests of the path
// preparation, the distance field and the winding pass, with the plain
// double-precision references they are checked against: the distance of a
// point to a polyline and its non-zero winding number.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFDistance.h"
#include "text/glyphcore/ADFGlyphPath.h"
#include "text/glyphcore/ADFPreparePath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text::testing {

inline constexpr double kUnit = 1.0 / 65536.0;

struct GlyphPathDeleter {
  void operator()(ADFGlyphPath* p) const { ADFGlyphPathFree(nullptr, p); }
};
using GlyphPathPtr = std::unique_ptr<ADFGlyphPath, GlyphPathDeleter>;
struct FixedPathDeleter {
  void operator()(ADFFixedPath* p) const { ADFFixedPathFree(nullptr, p); }
};
using FixedPathPtr = std::unique_ptr<ADFFixedPath, FixedPathDeleter>;

// A record holding the elements as given (no normalisation), for paths
// whose coordinates the tests choose in the units of the result.
inline GlyphPathPtr rawGlyphPath(const std::vector<ADFPathElement>& elements, int32_t kind = 0,
                                 float strokeWidth = 0.0f) {
  const uint32_t size = kADFGlyphPathHeaderBytes + uint32_t(elements.size() * sizeof(ADFPathElement));
  auto* p = static_cast<ADFGlyphPath*>(gc::systemNew(size, gc::kSystemZero));
  p->magic = kADFGlyphPathMagic;
  p->totalSize = size;
  p->elementOffset = kADFGlyphPathHeaderBytes;
  p->elementCount = uint32_t(elements.size());
  p->kind = kind;
  p->strokeWidth = strokeWidth;
  p->scale = 1.0f;
  if (!elements.empty())
    std::memcpy(p->elements(), elements.data(), elements.size() * sizeof(ADFPathElement));
  return GlyphPathPtr(p);
}

// The affine map m0..m5, cutoffs of +-r and a grid mode.
inline ADFRenderAttributes attributes(std::initializer_list<float> m, float r = 1.0f, int32_t gridMode = 0,
                                      float pixelsPerEm = 16.0f) {
  ADFRenderAttributes a{};
  std::copy(m.begin(), m.end(), a.matrix);
  a.matrix[8] = 1.0f;
  a.outsideCutoff = -r;
  a.insideCutoff = r;
  a.gridMode = gridMode;
  a.pixelsPerEm = pixelsPerEm;
  return a;
}
inline ADFRenderAttributes identity(float r = 1.0f) { return attributes({1, 0, 0, 0, 1, 0}, r); }

// A grid of far samples; `thirds` puts three samples a path unit across.
struct TestGrid {
  std::vector<int32_t> samples;
  ADFDistanceGrid grid{};
  TestGrid(int32_t width, int32_t height, bool thirds = false)
      : samples(size_t(width) * height, kADFFarDistance) {
    grid = {width,   height,        thirds ? 0x5555 : 0x10000, 0x10000, thirds ? 0x30000 : 0x10000,
            0x10000, samples.data()};
  }
  int32_t at(int32_t i, int32_t j) const { return samples[size_t(j) * grid.width + i]; }
  double value(int32_t i, int32_t j) const { return at(i, j) * kUnit; }
  // The path-space position of a sample.
  double x(int32_t i) const { return i * grid.stepX * kUnit; }
  double y(int32_t j) const { return j * grid.stepY * kUnit; }
};

struct Polyline {
  struct Edge {
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  std::vector<std::pair<double, double>> vertices;  // where the corner passes reach
};

// The lines of a prepared path in doubles.
inline Polyline polylineOf(const ADFFixedPath& path) {
  Polyline p;
  double x = 0, y = 0;
  bool drawn = false;
  for (uint32_t k = 0; k < path.elementCount; ++k) {
    const ADFFixedPathElement& e = path.elements[k];
    const double nx = e.x * kUnit, ny = e.y * kUnit;
    if (e.op == kADFMoveTo) {
      drawn = false;
    } else if (e.op == kADFLineTo) {
      if (path.kind == kADFStrokeGlyph && !drawn) p.vertices.push_back({x, y});
      p.edges.push_back({x, y, nx, ny});
      p.vertices.push_back({nx, ny});
      drawn = true;
    } else {
      continue;
    }
    x = nx, y = ny;
  }
  return p;
}

inline double segmentDistance(double px, double py, const Polyline::Edge& e) {
  const double bx = e.x1 - e.x0, by = e.y1 - e.y0, len = bx * bx + by * by;
  const double t = len == 0 ? 0 : std::clamp(((px - e.x0) * bx + (py - e.y0) * by) / len, 0.0, 1.0);
  return std::hypot(px - (e.x0 + t * bx), py - (e.y0 + t * by));
}

inline double polylineDistance(const Polyline& p, double x, double y) {
  double best = INFINITY;
  for (const Polyline::Edge& e : p.edges) best = std::min(best, segmentDistance(x, y, e));
  return best;
}

inline double vertexDistance(const Polyline& p, double x, double y) {
  double best = INFINITY;
  for (const auto& [vx, vy] : p.vertices) best = std::min(best, std::hypot(x - vx, y - vy));
  return best;
}

// The non-zero winding number of the closed polyline at the sample (x, y)
// (y a whole row): the signed count of edges crossing row y left of x. A
// vertex on the row counts as just above it; a crossing exactly at x is
// left of it for an edge running down and to the right only.
// `nearCrossing` tells whether a crossing lies within `slack` of x.
inline int windingNumber(const Polyline& p, double x, double y, double slack, bool* nearCrossing) {
  int winding = 0;
  *nearCrossing = false;
  for (const Polyline::Edge& e : p.edges) {
    const bool down = e.y0 < e.y1;
    const double lo = down ? e.y0 : e.y1, hi = down ? e.y1 : e.y0;
    if (!(lo <= y && y < hi)) continue;
    const double xu = down ? e.x0 : e.x1, xl = down ? e.x1 : e.x0;
    const double cx = xu + (y - lo) / (hi - lo) * (xl - xu);
    if (std::fabs(cx - x) < slack) *nearCrossing = true;
    if (xl > xu ? cx <= x : cx < x) winding += down ? 1 : -1;
  }
  return winding;
}

}  // namespace text::testing
