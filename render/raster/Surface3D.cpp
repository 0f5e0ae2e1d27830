// Drawing a 3D surface through its projected polygon. See Surface3D.h.
#include "render/raster/Surface3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/raster/Canvas.h"
#include "render/raster/Composite.h"
#include "render/raster/REdge.h"
#include "render/raster/RasterContext.h"

namespace render {
namespace {

// The crossing of the edge a-b with the plane coordinate axis = limit; the
// fourth component is the inside vertex's.
void crossing(const float* a, const float* b, float limit, int32_t axis, const float* inside, float* out) {
  // The caller passes only edges with exactly one end inside, so for finite coordinates the
  // divisor is not zero. With a at 2, b at 10 and limit 4, t is 0.25.
  const float t = std::fabs((limit - a[axis]) / (b[axis] - a[axis]));
  // The clipped coordinate is set to limit itself, not interpolated, so rounding cannot leave the
  // new vertex just outside the plane.
  for (int32_t k = 0; k < 3; ++k) out[k] = k == axis ? limit : a[k] + t * (b[k] - a[k]);
  out[3] = inside[3];
}

// Walks the closed polygon edge by edge, writing each inside vertex and a cut wherever an edge
// changes sides. The square (0,0), (10,0), (10,10), (0,10) kept at x >= 4 becomes (4,0), (10,0),
// (10,10), (4,10). The arrays in and out must not overlap, because the last edge reads in[0] again
// after output has been written.
template <class Inside>
int32_t clipPolygon(float limit, int32_t axis, const ProjectedVertex* in, int32_t count, ProjectedVertex* out,
                    int32_t capacity, Inside inside) {
  if (axis < 0 || axis > 2) return 0;
  int32_t n = 0;
  auto put = [&](const float* v) {
    // Vertices past capacity are dropped, so the returned count never exceeds it.
    if (n < capacity) std::memcpy(out[n++], v, sizeof(ProjectedVertex));
  };
  for (int32_t j = 0; j < count; ++j) {
    const float* a = in[j];
    const float* b = in[(j + 1) % count];
    float cut[4];
    if (!inside(a[axis])) {
      if (inside(b[axis])) {
        crossing(a, b, limit, axis, b, cut);
        put(cut);
      }
      continue;
    }
    put(a);
    if (!inside(b[axis])) {
      crossing(a, b, limit, axis, a, cut);
      put(cut);
    }
  }
  return n;
}

// Nearest integer of a float known to be finite and within the guard.
int32_t nearest(float v) { return int32_t(std::lrint(v)); }

}  // namespace

void ProjectedZRange::include(float z) {
  // The seen flag makes the first z replace both zero defaults, which would otherwise widen the
  // range to include 0.
  if (!seen || z < zMin) zMin = z;
  if (!seen || z > zMax) zMax = z;
  seen = true;
}

int32_t clipPolygonMin(float limit, int32_t axis, const ProjectedVertex* in, int32_t count,
                       ProjectedVertex* out, int32_t capacity) {
  return clipPolygon(limit, axis, in, count, out, capacity, [limit](float c) { return c >= limit; });
}

int32_t clipPolygonMax(float limit, int32_t axis, const ProjectedVertex* in, int32_t count,
                       ProjectedVertex* out, int32_t capacity) {
  return clipPolygon(limit, axis, in, count, out, capacity, [limit](float c) { return c <= limit; });
}

uint32_t projectedBoundsAndCodes(const ProjectedVertex* vertices, int32_t count, player::SRECT* out,
                                 int32_t factor, ProjectedZRange* range, float guard) {
  player::rectSetEmpty(out);
  if (count <= 0) return 0;
  float minX = vertices[0][0], maxX = minX, minY = vertices[0][1], maxY = minY;
  for (int32_t i = 0; i < count; ++i) {
    const float* v = vertices[i];
    minX = std::min(minX, v[0]), maxX = std::max(maxX, v[0]);
    minY = std::min(minY, v[1]), maxY = std::max(maxY, v[1]);
    if (range) range->include(v[2]);
  }
  // Codes come from the unclamped extremes, since after clamping no value could pass the guard. A
  // value exactly on the guard sets no code.
  uint32_t codes = 0;
  if (minX < -guard) codes |= kClipBelowMinX;
  if (maxX > guard) codes |= kClipAboveMaxX;
  if (minY < -guard) codes |= kClipBelowMinY;
  if (maxY > guard) codes |= kClipAboveMaxY;
  // Outside the guard the bounds are those the clip will leave.
  auto held = [guard](float v) { return std::clamp(v, -guard, guard); };
  // The mask -f rounds to multiples only when f is a power of two. With f = 4, a minimum of 5
  // becomes 4, a maximum of 9 becomes 12, and a minimum of -5 becomes -8. A factor below 1 counts
  // as 1, which leaves the integers unchanged.
  const int32_t f = std::max(factor, 1);
  out->xmin = nearest(held(minX)) & -f;
  out->xmax = (nearest(held(maxX)) + f - 1) & -f;
  out->ymin = nearest(held(minY)) & -f;
  out->ymax = (nearest(held(maxY)) + f - 1) & -f;
  return codes;
}

void Surface3D::offsetProjectedPolygon(float dx, float dy) {
  for (int32_t i = 0; i < polygonCount; ++i) {
    polygon[i][0] += dx;
    polygon[i][1] += dy;
  }
  // The polygon keeps the fraction while the offset takes whole sub-pixels with the opposite sign:
  // a dx of 2.4 lowers offsetX by 2.
  quad.offsetX -= int32_t(std::lrint(dx));
  quad.offsetY -= int32_t(std::lrint(dy));
}

// The fill's cache points at m_bitmap, and members are destroyed in reverse order, m_bitmap before
// fill. The cache is therefore dropped here, while the bitmap still exists and the canvas is still
// locked.
Surface3D::~Surface3D() {
  fill.freeCache();
  freeEdges();
  unlockSource();
}

void Surface3D::unlockSource() {
  // The lock is released on the canvas that was locked, because sourceCanvas is public and may
  // already name another one.
  if (m_sourceLocked && m_lockedCanvas) m_lockedCanvas->unlockBits();
  m_sourceLocked = false;
  m_lockedCanvas = nullptr;
}

void Surface3D::releaseSource(const Canvas* canvas) {
  if (!canvas || (canvas != sourceCanvas && canvas != m_lockedCanvas)) return;
  fill.freeCache();
  if (m_bitmap) m_bitmap->initExternal(nullptr, 0, 0);
  if (canvas == m_lockedCanvas) unlockSource();
  if (canvas == sourceCanvas) sourceCanvas = nullptr;
}

void Surface3D::freeEdges() {
  // The edges go back to the player that allocated them, so this must run before m_edgePlayer
  // changes.
  if (m_edges && m_edgePlayer) freeEdgeList(m_edgePlayer, m_edges);
  m_edges = nullptr;
}

int32_t Surface3D::drawQuad(RasterContext* context, const SurfaceRenderState& renderState, RColor* clipLink) {
  Canvas* canvas = context->m_canvas;
  if (canvas && !(flags & kSurfaceSoftwareOnly) && sourceCanvas && sourceCanvas->texture())
    if (CanvasThreeD* threeD = canvas->gpuThreeD()) {
      // Shapes already batched are flushed first, so that they stay beneath the surface.
      context->flushToGpu();
      quad.source = sourceCanvas;
      return threeD->draw(*this, renderState);
    }

  // Software: a mapped bitmap fill of the source canvas over the polygon.
  fill.freeCache();
  fill.setContext(context);
  fill.setType(kFillPerspective);
  if (!m_bitmap) m_bitmap = std::make_unique<SBitmapCore>();
  // A source given in place of the locked one: the old lock goes first.
  if (m_sourceLocked && m_lockedCanvas != sourceCanvas) unlockSource();
  // A lock that fails is not held; the next draw tries again.
  if (sourceCanvas && !m_sourceLocked &&
      sourceCanvas->lockRect({0, sourceCanvas->width(), 0, sourceCanvas->height()})) {
    m_sourceLocked = true;
    m_lockedCanvas = sourceCanvas;
  }
  m_bitmap->initExternal(sourceCanvas, sourceCanvas ? sourceCanvas->width() : 0,
                         sourceCanvas ? sourceCanvas->height() : 0);
  PerspectiveFillCache* info = fill.perspectiveCache();
  info->bitmap = m_bitmap.get();
  info->flags = kBitmapFillClipped | kBitmapFillAlways;
  player::colorTransformSetIdentity(&info->transform);
  info->mapping = mapping;
  fill.blend =
      sourceCanvas && sourceCanvas->formatCode() == kFormat32Premultiplied ? kBlendTransparent : kBlendOpaque;
  fill.next = nullptr;
  // Preparation comes after the bitmap, flags, mapping and blend are set.
  fill.buildCache();

  freeEdges();
  m_edgePlayer = context->player();
  EdgeTarget target;
  target.antialiasFactor = context->m_antialiasFactor;
  EdgeBuilder builder;
  builder.reset(m_edgePlayer, &target, &m_edges);
  builder.movieVersion = context->m_movieVersion;
  builder.color1 = &fill;
  for (int32_t i = 0; i < polygonCount; ++i) {
    const float* a = polygon[i];
    const float* b = polygon[(i + 1) % polygonCount];
    QuadCurve side;
    // Both sides meeting at a vertex round it identically, so the integer outline stays closed.
    player::curveSetLine(&side, {int32_t(std::lrint(a[0])), int32_t(std::lrint(a[1]))},
                         {int32_t(std::lrint(b[0])), int32_t(std::lrint(b[1]))});
    buildCurveEdges(&builder, side);  // horizontal sides make no edge
  }
  // An empty or fully flat polygon adds no shape, yet the answer is still 1.
  if (m_edges) {
    LayerRecord* stack =
        renderState.blendStack && renderState.blendStack->count ? renderState.blendStack : nullptr;
    context->addShape(m_edges, &fill, clipLink, stack);
    if (canvas && canvas->gpuInterface()) context->flushToGpu();
  }
  return 1;
}

}  // namespace render
