// The side buffers of path and mesh commands, their bounds, and the walks
// that turn them into edges, strokes and per-triangle fills.
//
// Invariant: every read of a code, coordinate, index or uvt number is
// checked against the range and the buffer's count first; a failing check
// ends the walk (a path closes its open subpath, a mesh stops before the
// triangle).
#include "player/display/GraphicsVectorData.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Check.h"
#include "player/display/Scale9Layout.h"
#include "render/raster/RColor.h"

namespace player {

using render::RColor;

namespace {

template <class T>
void initBuffer(VectorBuffer<T>* buffer) {
  buffer->entries = std::make_unique<T[]>(GraphicsVectorData::kInitialCapacity);
  buffer->count = 0;
  buffer->capacity = GraphicsVectorData::kInitialCapacity;
}

// The returned pointer and all earlier ones into the buffer die when a later call grows it, so
// callers fill their entries before reserving again. With 100 of 128 entries used and n = 40, the
// array is reallocated to 140 entries, first is 100, end is 140 and entry 139 is zeroed. With n =
// 0, first equals end and nothing changes.
template <class T>
T* reserve(VectorBuffer<T>* buffer, int32_t n, int32_t* first, int32_t* end) {
  const int64_t wanted = int64_t(buffer->count) + std::max(n, 0);
  // A negative n counts as 0 in the sum above, so it needs its own test here. The 64-bit sum
  // cannot wrap before it is compared.
  if (n < 0 || wanted > GraphicsVectorData::kMaxEntries)
    PLUMO_FATAL("vector data of %lld entries", (long long)wanted);
  *first = buffer->count;
  *end = int32_t(wanted);
  if (buffer->capacity < wanted) {
    auto grown = std::make_unique<T[]>(size_t(wanted));
    std::copy(buffer->entries.get(), buffer->entries.get() + buffer->count, grown.get());
    buffer->entries = std::move(grown);
    buffer->capacity = int32_t(wanted);
  }
  if (n > 0) {
    // An array kept by clear() still holds its old values. Only this last entry is reset, so the
    // caller must write the others.
    buffer->entries[wanted - 1] = T{};
    buffer->count = int32_t(wanted);
  }
  return buffer->entries.get() + *first;
}

// Appends after whatever the target already holds, so the target must be empty for a true copy. A
// fresh target keeps its initial capacity when the source has fewer entries than that.
template <class T>
void copyBuffer(const VectorBuffer<T>& from, VectorBuffer<T>* to) {
  int32_t first, end;
  T* out = reserve(to, from.count, &first, &end);
  std::copy(from.entries.get(), from.entries.get() + from.count, out);
}

// Numbers each code takes; -1: the code ends the path.
int32_t numbersOf(int32_t code) {
  // The wide forms take four numbers like a curve, but the walks read only their last two as the
  // point.
  static constexpr int32_t kNumbers[] = {0, 2, 2, 4, 4, 4};
  return code >= 0 && code <= 5 ? kNumbers[code] : -1;
}

bool drawsSegment(int32_t code) {
  return code == kPathLineTo || code == kPathCurveTo || code == kPathWideLineTo;
}

// A range clamped to what a buffer holds.
template <class T>
void clampRange(const VectorBuffer<T>& buffer, int32_t* first, int32_t* end) {
  *first = std::clamp(*first, 0, buffer.count);
  *end = std::clamp(*end, *first, buffer.count);
}

SPOINT roundPoint(const FloatPoint& p) { return {roundToInt(p.x), roundToInt(p.y)}; }

FloatPoint mapFloat(const MATRIX& m, const FloatPoint& p) {
  FloatPoint out;
  matrixTransformPointFloat(m, p, &out);
  return out;
}

FloatPoint mapLayout(const Scale9Layout& layout, const FloatPoint& p) {
  FloatPoint out;
  layout.mapPointFloat(p, &out);
  return out;
}

// A line whose control point is the rounded midpoint, as the walks make them.
QuadCurve lineSegment(const SPOINT& from, const SPOINT& to) {
  QuadCurve q;
  // The sum is made in float because two large int coordinates could overflow. From x = 0 to x = 6
  // the control lands on 3.
  const FloatPoint mid{(float(from.x) + float(to.x)) * 0.5f, (float(from.y) + float(to.y)) * 0.5f};
  q.anchor1 = from;
  q.control = roundPoint(mid);
  q.anchor2 = to;
  q.isLine = 1;
  return q;
}

// The flags tell whether a subpath is open for filling or stroking; a missing builder is skipped
// even when its flag is set.
void addSegment(render::EdgeBuilder* fill, render::StrokeBuilder* stroke, bool filling, bool stroking,
                const QuadCurve& q) {
  if (filling && fill) render::buildCurveEdges(fill, q);
  if (stroking && stroke) stroke->addCurve(q);
}

}  // namespace

GraphicsVectorData::GraphicsVectorData(SObject* objectOwner) : owner(objectOwner) {
  initBuffer(&ints);
  initBuffer(&numbers);
  initBuffer(&uvts);
}

// The old entries stay in memory behind the zero counts. A range handed out earlier now clamps to
// empty, and would cover unrelated data once new entries are reserved, so commands holding ranges
// must not outlive this call.
void GraphicsVectorData::clear() {
  ints.count = 0;
  numbers.count = 0;
  uvts.count = 0;
}

int32_t* GraphicsVectorData::appendInts(int32_t n, int32_t* first, int32_t* end) {
  return reserve(&ints, n, first, end);
}
float* GraphicsVectorData::appendNumbers(int32_t n, int32_t* first, int32_t* end) {
  return reserve(&numbers, n, first, end);
}
float* GraphicsVectorData::appendUvts(int32_t n, int32_t* first, int32_t* end) {
  return reserve(&uvts, n, first, end);
}

std::unique_ptr<GraphicsVectorData> GraphicsVectorData::clone() const {
  auto copy = std::make_unique<GraphicsVectorData>(owner);
  copyBuffer(ints, &copy->ints);
  copyBuffer(numbers, &copy->numbers);
  copyBuffer(uvts, &copy->uvts);
  return copy;
}

bool pathCommandHasData(const GraphicsVectorData& data, int32_t position, int32_t end, int32_t code) {
  const int32_t n = numbersOf(code);
  // A no-op needs no numbers and so passes even when position equals end. The walks advance by
  // numbersOf only after this check, so its -1 never moves a position backwards.
  return n >= 0 && int64_t(position) + n <= std::min(end, data.numbers.count);
}

// Looks only at codes, not at whether their coordinates exist; the walk checks those as it reaches
// each code. The two codes must be adjacent: a no-op between two lines makes this false.
bool pathHasTwoSegments(const GraphicsVectorData& data, int32_t position, int32_t codeEnd) {
  codeEnd = std::min(codeEnd, data.ints.count);
  if (position < 0 || int64_t(position) + 2 > codeEnd) return false;
  return drawsSegment(data.ints.entries[position]) && drawsSegment(data.ints.entries[position + 1]);
}

int32_t strokeAllowance(int32_t width, int32_t miter) {
  int32_t half = (width + 1) / 2;
  // With width 20 and a miter limit of 3.0 (768), the plain half is 10 and the miter term is 20 *
  // 1024 / 512 = 40, so 40 is used. The product is taken in 64 bits.
  if (miter > 0) half = std::max<int32_t>(half, int32_t(int64_t(width) * (miter + 256) / 512));
  return half;
}

// Works in the path's own coordinates, with no matrix applied. Moves only set the pen, so a path
// without lines or curves leaves both rectangles empty.
void pathBounds(const GraphicsVectorData& data, const PathRange& range, int32_t width, int32_t miter,
                SRECT* bounds, SRECT* strokeBounds) {
  rectSetEmpty(bounds);
  rectSetEmpty(strokeBounds);
  const int32_t half = strokeAllowance(width, miter);
  int32_t code = range.codeFirst, codeEnd = range.codeEnd, pos = range.coordFirst, end = range.coordEnd;
  clampRange(data.ints, &code, &codeEnd);
  clampRange(data.numbers, &pos, &end);
  const float* n = data.numbers.entries.get();
  // A path that draws before any move starts at the origin.
  FloatPoint current{0, 0};
  for (; code < codeEnd && pos < end; ++code) {
    const int32_t c = data.ints.entries[code];
    if (!pathCommandHasData(data, pos, end, c)) break;
    SRECT segment;
    FloatPoint next;
    switch (c) {
      case kPathMoveTo:
        current = {n[pos], n[pos + 1]};
        break;
      case kPathWideMoveTo:
        current = {n[pos + 2], n[pos + 3]};
        break;
      case kPathLineTo:
      case kPathWideLineTo:
        next = c == kPathLineTo ? FloatPoint{n[pos], n[pos + 1]} : FloatPoint{n[pos + 2], n[pos + 3]};
        rectFromPoints(roundPoint(current), roundPoint(next), &segment);
        break;
      case kPathCurveTo: {
        next = {n[pos + 2], n[pos + 3]};
        QuadCurve q;
        curveSetFromFloats(&q, current, {n[pos], n[pos + 1]}, next);
        // The curve's own extent is used, since its control point may lie well outside what is
        // drawn.
        curveTightBounds(&segment, q);
        break;
      }
      default:
        break;
    }
    pos += numbersOf(c);
    // Moves and no-ops leave segment unset, so they must leave the loop body before the unions
    // below.
    if (!drawsSegment(c)) continue;
    rectUnion(*bounds, segment, bounds);
    // The plain bounds take the segment before it is grown in place; swapping these steps would
    // add the stroke allowance to both results.
    rectOutset(half, &segment);
    rectUnion(*strokeBounds, segment, strokeBounds);
    current = next;
  }
}

// Includes every complete vertex in the range, whether or not an index refers to it or culling
// would drop its triangle.
void meshBounds(const GraphicsVectorData& data, const TrianglesRange& range, int32_t width, int32_t miter,
                SRECT* bounds, SRECT* strokeBounds) {
  rectSetEmpty(bounds);
  rectSetEmpty(strokeBounds);
  int32_t pos = range.vertexFirst, end = range.vertexEnd;
  clampRange(data.numbers, &pos, &end);
  // An odd coordinate left at the end has no partner and is ignored.
  for (; pos + 1 < end; pos += 2) {
    const SPOINT p = roundPoint({data.numbers.entries[pos], data.numbers.entries[pos + 1]});
    rectIncludePoint(p, bounds);
    rectIncludePoint(p, strokeBounds);
  }
  // One outset of the total is enough, as the allowance is the same for every vertex. An empty
  // rectangle is left alone so that it does not grow into a real one.
  if (!rectIsEmpty(*strokeBounds)) rectOutset(strokeAllowance(width, miter), strokeBounds);
}

void renderPath(const GraphicsVectorData& data, const PathRange& range, const MATRIX& m,
                const Scale9Layout* layout, const VectorBuilders& b, SPOINT* cur1, SPOINT* cur2) {
  int32_t code = range.codeFirst, codeEnd = range.codeEnd, pos = range.coordFirst, end = range.coordEnd;
  clampRange(data.ints, &code, &codeEnd);
  clampRange(data.numbers, &pos, &end);
  const float* n = data.numbers.entries.get();
  bool filling = false, stroking = false;
  SPOINT start1 = *cur1, start2 = *cur2;
  // Without a layout the second pen is never moved, so the second builders are dropped here rather
  // than at each use.
  render::StrokeBuilder* stroke2 = layout ? b.stroke2 : nullptr;
  render::EdgeBuilder* fill2 = layout ? b.fill2 : nullptr;
  // Fills get a straight edge back to where they began, while strokes are simply ended without a
  // closing line. The first pen alone decides whether the edge is needed, for both spaces.
  auto close = [&] {
    if (filling && (cur1->x != start1.x || cur1->y != start1.y)) {
      addSegment(b.fill1, nullptr, true, false, lineSegment(*cur1, start1));
      if (fill2) addSegment(fill2, nullptr, true, false, lineSegment(*cur2, start2));
    }
    if (stroking) {
      if (b.stroke1) b.stroke1->end();
      if (stroke2) stroke2->end();
    }
    filling = stroking = false;
  };
  for (; code < codeEnd; ++code) {
    const int32_t c = data.ints.entries[code];
    // Unknown codes and cut-off data end here with the subpath closed. Running out of codes does
    // not pass through close, so the caller receives open strokes and fills.
    if (!pathCommandHasData(data, pos, end, c)) {
      close();
      break;
    }
    if (drawsSegment(c)) {
      // A lone line encloses nothing, so a fill opens only where two drawing codes follow each
      // other. The test repeats at each drawing code until it succeeds; for line, no-op, line,
      // line the fill starts at the second line, from the pen's place at that time.
      if (b.fill1 && !filling && pathHasTwoSegments(data, code, codeEnd)) {
        filling = true;
        start1 = *cur1;
        start2 = *cur2;
      }
      // The stroke begins at the first drawing code, so a move followed by another move makes no
      // empty stroke. Both strokes take the first builder's colour.
      if (b.stroke1 && !stroking) {
        b.stroke1->begin(b.width1, b.stroke1->color1);
        if (stroke2) stroke2->begin(b.width2, b.stroke1->color1);
        stroking = true;
      }
      // Skips the two unused leading numbers of a wide line. For a curve p[0], p[1] is the control
      // point and p[2], p[3] the anchor.
      const float* p = n + pos + (c == kPathWideLineTo ? 2 : 0);
      const FloatPoint anchor{c == kPathCurveTo ? p[2] : p[0], c == kPathCurveTo ? p[3] : p[1]};
      const SPOINT a1 = roundPoint(mapFloat(m, anchor));
      QuadCurve q1 = lineSegment(*cur1, a1);
      if (c == kPathCurveTo) curveSet(&q1, *cur1, roundPoint(mapFloat(m, {p[0], p[1]})), a1);
      addSegment(b.fill1, b.stroke1, filling, stroking, q1);
      *cur1 = a1;
      if (layout) {
        // The layout maps the original coordinates, not the point already turned by the matrix.
        const SPOINT a2 = roundPoint(mapLayout(*layout, anchor));
        QuadCurve q2 = lineSegment(*cur2, a2);
        if (c == kPathCurveTo) curveSet(&q2, *cur2, roundPoint(mapLayout(*layout, {p[0], p[1]})), a2);
        addSegment(fill2, stroke2, filling, stroking, q2);
        *cur2 = a2;
      }
    } else if (c == kPathMoveTo || c == kPathWideMoveTo) {
      // Must come before the pen moves, because the closing edge runs from the old pen position.
      close();
      const float* p = n + pos + (c == kPathWideMoveTo ? 2 : 0);
      if (layout) *cur2 = roundPoint(mapLayout(*layout, {p[0], p[1]}));
      *cur1 = roundPoint(mapFloat(m, {p[0], p[1]}));
    }
    pos += numbersOf(c);
  }
}

// Finds for u·t, v·t and t the plane a·x + b·y + c that passes through the values at the three
// corners. These vary linearly over the screen, while u and v do not under perspective, so u is
// recovered at a pixel as u·t divided by t.
void triangleTextureMapping(const FloatPoint t[3], const float triple[3][3], int32_t width, int32_t height,
                            bool normalised, render::PerspectiveMapping* out) {
  const float dx1 = t[1].x - t[0].x, dy1 = t[1].y - t[0].y;
  const float dx2 = t[2].x - t[0].x, dy2 = t[2].y - t[0].y;
  const float e = 1.0f / (dx1 * dy2 - dy1 * dx2);
  float rows[3][3];
  for (int32_t q = 0; q < 3; ++q) {
    const float q0 = triple[0][q], q1 = triple[1][q], q2 = triple[2][q];
    // Cramer's rule on the two edge vectors from corner 0. For corners (0,0), (10,0), (0,10) with
    // values 0, 1, 0 the determinant is 100, giving a = 0.1 and b = 0.
    const float a = (dy2 * (q1 - q0) - dy1 * (q2 - q0)) * e;
    const float bb = (dx1 * (q2 - q0) - dx2 * (q1 - q0)) * e;
    rows[q][0] = a;
    rows[q][1] = bb;
    // Chooses the constant so that the plane gives exactly corner 0's value there, up to float
    // rounding.
    rows[q][2] = q0 - a * t[0].x - bb * t[0].y;
  }
  float scaleU = 1, scaleV = 1;
  int32_t limitU = 0, limitV = 0;
  // The two modes differ in scale and in the unit of the limits. For width 101, normalised gives
  // scale 65536 and limit 100; otherwise scale is 6553600 and limit 6553599. A size outside the
  // tested range leaves its limit at 0.
  if (normalised) {
    scaleU = scaleV = 65536.0f;
    if (width >= 2 && width <= 8191) limitU = width - 1;
    if (height >= 2 && height <= 8191) limitV = height - 1;
  } else {
    if (width >= 2 && width <= 32767) {
      scaleU = float(width - 1) * 65536.0f;
      limitU = (width - 1) * 65536 - 1;
    }
    if (height >= 2 && height <= 32767) {
      scaleV = float(height - 1) * 65536.0f;
      limitV = (height - 1) * 65536 - 1;
    }
  }
  for (int32_t i = 0; i < 3; ++i) {
    out->u[i] = rows[0][i] * scaleU;
    out->v[i] = rows[1][i] * scaleV;
    // The divisor is not scaled, so the scales of u and v survive the division.
    out->w[i] = rows[2][i];
  }
  out->limitU = limitU;
  out->limitV = limitV;
}

void renderTriangles(const GraphicsVectorData& data, const TrianglesRange& range, const MATRIX& m,
                     const Scale9Layout* layout, const VectorBuilders& b, RColor* fill,
                     int32_t antialiasFactor, MeshColors* colors, int32_t* paintOrder) {
  int32_t vertexFirst = range.vertexFirst, vertexEnd = range.vertexEnd;
  int32_t indexFirst = range.indexFirst, indexEnd = range.indexEnd;
  int32_t uvtFirst = range.uvtFirst, uvtEnd = range.uvtEnd;
  clampRange(data.numbers, &vertexFirst, &vertexEnd);
  clampRange(data.ints, &indexFirst, &indexEnd);
  clampRange(data.uvts, &uvtFirst, &uvtEnd);
  const int64_t n = (int64_t(vertexEnd) - vertexFirst) / 2;
  const bool indexed = indexEnd > indexFirst;
  // One or two leftover indices, or vertices when there are no indices, form no triangle and are
  // dropped.
  const int64_t triangles = indexed ? (int64_t(indexEnd) - indexFirst) / 3 : n / 3;
  const int64_t uvtCount = int64_t(uvtEnd) - uvtFirst;
  // Texture coordinates without a bitmap fill suppress the whole mesh, strokes included.
  if (uvtCount > 0 && (!fill || fill->fillType != render::kFillBitmap)) return;
  // The count per vertex is inferred from the total: with 4 vertices, 12 numbers mean u, v, t and
  // 8 mean u, v. Any other total falls back to the plain fill.
  const int32_t perVertex = !fill || uvtCount == 0 ? 0 : uvtCount == 3 * n ? 3 : uvtCount == 2 * n ? 2 : 0;
  const bool textured = perVertex != 0;
  render::EdgeBuilder* fill2 = layout ? b.fill2 : nullptr;
  render::StrokeBuilder* stroke2 = layout ? b.stroke2 : nullptr;

  // The mapped vertices, and with a layout the warped set used by the second builders.
  const float* v = data.numbers.entries.get() + vertexFirst;
  // Each vertex is mapped and rounded once, so triangles sharing a vertex meet at exactly the same
  // point.
  std::vector<SPOINT> mapped(static_cast<size_t>(n)), warped;
  for (int64_t i = 0; i < n; ++i) {
    const FloatPoint p{v[2 * i], v[2 * i + 1]};
    // A textured mesh under a layout uses the warped points for both builder sets, because each
    // triangle has a single bitmap fill whose mapping is computed from these points.
    mapped[i] = roundPoint(layout && textured ? mapLayout(*layout, p) : mapFloat(m, p));
  }
  if (layout && !textured) {
    warped.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) warped[i] = roundPoint(mapLayout(*layout, {v[2 * i], v[2 * i + 1]}));
  }
  const std::vector<SPOINT>& second = layout && textured ? mapped : warped;
  auto sides = [](const SPOINT t[3], render::EdgeBuilder* edges, render::StrokeBuilder* stroke,
                  int32_t width) {
    const QuadCurve q[3] = {lineSegment(t[0], t[1]), lineSegment(t[1], t[2]), lineSegment(t[2], t[0])};
    // Without a colour 1 the builder gets no edges; the stroke does not depend on this.
    if (edges && edges->color1)
      for (const QuadCurve& side : q) render::buildCurveEdges(edges, side);
    if (!stroke) return;
    stroke->begin(width, stroke->color1);
    for (const QuadCurve& side : q) stroke->addCurve(side);
    stroke->end();
  };

  RColor* const saved1 = b.fill1 ? b.fill1->color1 : nullptr;
  RColor* const saved2 = fill2 ? fill2->color1 : nullptr;
  const int32_t* indices = data.ints.entries.get() + indexFirst;
  const float* uvt = data.uvts.entries.get() + uvtFirst;
  // At least 1, as the corners are divided by it below.
  const float aa = float(std::max(antialiasFactor, 1));
  for (int64_t k = 0; k < triangles; ++k) {
    int64_t corner[3];
    bool valid = true;
    for (int32_t j = 0; j < 3; ++j) {
      // Without indices triangle k uses vertices 3k to 3k + 2, so k = 2 takes 6, 7 and 8.
      corner[j] = indexed ? indices[3 * k + j] : 3 * k + j;
      valid = valid && corner[j] >= 0 && corner[j] < n;
    }
    // Leaves the loop rather than the function, so the builders' colours are still restored.
    // Triangles before the bad one stay drawn.
    if (!valid) break;
    const SPOINT t[3] = {mapped[corner[0]], mapped[corner[1]], mapped[corner[2]]};
    if (range.culling != 0) {
      // The winding is measured after mapping, so a mirroring matrix reverses it. Corners (0,0),
      // (10,0), (10,10) give +100: dropped with positive culling, kept with negative. A triangle
      // of no area gives 0 and is dropped whenever culling is on.
      const float cross = (float(t[1].x) - float(t[0].x)) * (float(t[2].y) - float(t[1].y)) -
                          (float(t[1].y) - float(t[0].y)) * (float(t[2].x) - float(t[1].x));
      if (!(cross * float(range.culling) < 0)) continue;
    }
    RColor* own = nullptr;
    if (textured) {
      FloatPoint pixels[3];
      float triple[3][3];
      for (int32_t j = 0; j < 3; ++j) {
        // Takes corners from the antialiasing grid to whole pixels: with a factor of 4, x = 40
        // becomes 10.
        pixels[j] = {float(t[j].x) * (1.0f / aa), float(t[j].y) * (1.0f / aa)};
        // Stays inside the range because corner is below n and the uvt count was found to be
        // exactly perVertex times n.
        const float* w = uvt + corner[j] * perVertex;
        // Two numbers per vertex imply a constant depth of 1, which makes the mapping affine.
        const float depth = perVertex == 3 ? w[2] : 1.0f;
        triple[j][0] = w[0] * depth;
        triple[j][1] = w[1] * depth;
        triple[j][2] = depth;
      }
      // colors must be given whenever there is a fill; a mesh with strokes only never touches it.
      own = colors->triangleBitmapFill(fill, pixels, triple, paintOrder);
    } else if (fill) {
      own = colors->copyFill(fill, paintOrder);
    }
    if (own) {
      // Set before the sides are added, since the builder's colour at that time decides whether
      // and for which fill edges are made.
      if (b.fill1) b.fill1->color1 = own;
      if (fill2) fill2->color1 = own;
    }
    sides(t, b.fill1, b.stroke1, b.width1);
    if (layout) {
      const SPOINT w[3] = {second[corner[0]], second[corner[1]], second[corner[2]]};
      sides(w, fill2, stroke2, b.width2);
    }
  }
  // The caller's colours come back after the last triangle, so later shapes do not use that
  // triangle's own fill.
  if (b.fill1) b.fill1->color1 = saved1;
  if (fill2) fill2->color1 = saved2;
}

}  // namespace player
