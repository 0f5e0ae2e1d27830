// A 3D object's surface state and its projection: the rectangle of its
// cached bitmap carried through its concatenated 4x4 transform into eye
// space, cut at the near plane, projected by its Viewport3D and cut to the
// guard rectangle, with the perspective mapping that takes device pixels
// back into the bitmap; and the inverse question, which point of the
// object's plane lies under a stage point.
//
// Invariant: no non-finite value reaches a stored polygon or a device
// rectangle: a transform that yields one projects nothing, a vertex whose w
// is near 0 keeps its undivided x and y, and every projected x and y is
// held within kProjectedLimit before the guard clips it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"
#include "render/raster/PerspectiveFill.h"
#include "render/raster/RasterContext.h"

namespace player {
namespace {

// Below this |w| a projected vertex is not divided.
constexpr float kNearW = 1.0f / 65536.0f;
// Projected coordinates beyond this are held here: far outside the guard,
// small enough for the clip's interpolation to stay exact to a sub-pixel.
constexpr float kProjectedLimit = 1048576.0f;

bool finite4(const Vector4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

Vector4 corner(const Matrix3D& m, const SRECT& r, int32_t index) {
  SPOINT p;
  rectGetPoint(r, index, &p);
  Vector4 out;
  matrix3DTransformPoint(m, &out, {float(p.x), float(p.y), 0, 1});
  return out;
}

void sub3(const Vector4& a, const Vector4& b, float out[3]) {
  out[0] = a.x - b.x, out[1] = a.y - b.y, out[2] = a.z - b.z;
}

// Dot and cross products of the unprojection, in double.
struct V3 {
  double x, y, z;
};
V3 cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalised(const V3& v) {
  const double length = std::sqrt(dot(v, v));
  return length > 0 ? V3{v.x / length, v.y / length, v.z / length} : v;
}
V3 asV3(const Vector4& v) { return {v.x, v.y, v.z}; }

int32_t roundedFactor(const Viewport3D& viewport) {
  const float f = viewport.factor;
  return std::isfinite(f) && f >= 1 ? int32_t(std::lrint(f)) : 1;
}

}  // namespace

SurfaceThreeD::SurfaceThreeD(coreplayer::Surface* ownerSurface) : owner(ownerSurface) {
  matrix3DSetDiagonal(&matrix, 1.0f);
  matrix3DSetDiagonal(&concatenatedMatrix, 1.0f);
  matrix3DSetDiagonal(&projectedWith, 1.0f);
  matrix3DSetDiagonal(&projectedMatrix, 1.0f);
  rectSetEmpty(&projectedSource);
  rectSetEmpty(&projectedRect);
  rectSetEmpty(&projectedBounds);
}

void SurfaceThreeD::setRotationAndScale(const double r[3], const double s[3]) {
  constexpr double kRadiansToDegrees = 57.29577951308232;
  rotationX = r[0] * kRadiansToDegrees;
  rotationY = r[1] * kRadiansToDegrees;
  rotationZ = r[2] * kRadiansToDegrees;
  scaleX = s[0], scaleY = s[1], scaleZ = s[2];
  transformChanged = 1;
}

bool SurfaceThreeD::growFilterBounds(float extra, SRECT* rect, render::FilterScale parameters) {
  if (!owner) return true;
  const int32_t factor = std::max(1, owner->m_rasterContext.m_antialiasFactor);
  SRECT bounds = owner->m_contentBounds;
  if (rectIsEmpty(bounds)) {
    bounds = {0, 0, 0, 0};
  } else {
    render::rectAlignOutward(&bounds, factor);
  }
  owner->m_filterBounds = bounds;
  const bool sized = bounds.xmax != bounds.xmin && bounds.ymax != bounds.ymin;
  if (!owner->m_filters.count() || !sized) return true;
  const int32_t unit = std::isfinite(extra) ? roundToInt(extra) : 0;
  for (render::SurfaceFilter* f = owner->m_filters.head(); f; f = f->next()) {
    f->growBounds(bounds, owner->m_filterBounds, &owner->m_filterBounds, factor, parameters);
    if (rect && !rectIsEmpty(*rect)) f->growBounds(*rect, *rect, rect, unit, parameters);
  }
  return true;
}

void SurfaceThreeD::offsetProjection(int32_t dx, int32_t dy, int32_t aa) {
  projection.offsetProjectedPolygon(float(dx), float(dy));
  // The mapping reads the pixel the polygon was at before the move.
  const float unit = float(std::max(1, aa));
  projection.mapping.offsetX -= float(dx) / unit;
  projection.mapping.offsetY -= float(dy) / unit;
  for (SRECT* r : {&projectedRect, &projectedBounds})
    if (!rectIsEmpty(*r)) rectOffset(dx, dy, r);
}

namespace {

// The same projection for a GPU canvas: the rectangle under the matrix and
// the viewport's projection, textured with the whole bitmap.
void recordQuad(render::Quad3D* quad, const SurfaceThreeD& s, const Viewport3D& viewport, const SRECT& rect) {
  std::memcpy(quad->modelView, &s.concatenatedMatrix.m[0][0], sizeof quad->modelView);
  std::memcpy(quad->projection, &viewport.projection.m[0][0], sizeof quad->projection);
  quad->bounds = rect;
  quad->sourceWidth = s.bitmapWidth;
  quad->sourceHeight = s.bitmapHeight;
  quad->offsetX = quad->offsetY = 0;
  quad->depth = s.concatenatedMatrix.m[3][2] / 20.0f;
  quad->focalLength = viewport.focalLength;
  quad->source = nullptr;
}

}  // namespace

bool projectSurfaceRect(SurfaceThreeD* s, Viewport3D* viewport, const SRECT& rect, SRECT* out, bool record) {
  rectSetEmpty(out);
  render::Surface3D& raster = s->projection;
  if (record) {
    raster.polygonCount = 0;
    s->bitmapOffset[0] = s->bitmapOffset[1] = 0;
  }
  if (!viewport || rectIsEmpty(rect) || rect.xmin == rect.xmax || rect.ymin == rect.ymax) return false;

  Vector4 corners[4];
  for (int32_t i = 0; i < 4; ++i) {
    corners[i] = corner(s->concatenatedMatrix, rect, i);
    if (!finite4(corners[i])) return false;
  }
  if (record) {
    s->projectedWith = viewport->projection;
    s->projectedMatrix = s->concatenatedMatrix;
    s->projectedSource = rect;
    const coreplayer::Surface* owner = s->owner;
    s->bitmapWidth = owner ? std::max(owner->m_contentWidth, 0) : 0;
    s->bitmapHeight = owner ? std::max(owner->m_contentHeight, 0) : 0;
    // Bitmap (0, 0) is the rectangle's top-left (corner 3); its x edge runs
    // to the top-right (corner 2), its y edge to the bottom-left (corner 0).
    const float origin[3] = {corners[3].x, corners[3].y, corners[3].z};
    float xEdge[3], yEdge[3], rays[4];
    sub3(corners[2], corners[3], xEdge);
    sub3(corners[0], corners[3], yEdge);
    viewport->rayScales(rays);
    render::setPerspectiveMapping(&raster.mapping, origin, xEdge, yEdge, 1.0f, s->bitmapWidth,
                                  s->bitmapHeight, rays);
    raster.mapping.offsetX = raster.mapping.offsetY = 0;
    recordQuad(&raster.quad, *s, *viewport, rect);
  }

  constexpr int32_t kCapacity = render::kMaxProjectedVertices;
  render::ProjectedVertex a[kCapacity], b[kCapacity];
  for (int32_t i = 0; i < 4; ++i) {
    a[i][0] = corners[i].x, a[i][1] = corners[i].y, a[i][2] = corners[i].z, a[i][3] = corners[i].w;
  }
  const float nearZ = std::isfinite(viewport->nearDistance) ? viewport->nearDistance / 20.0f : 0.0f;
  int32_t count = render::clipPolygonMin(nearZ, 2, a, 4, b, kCapacity);
  if (count == 0) return false;

  Vector4 projected[kCapacity];
  for (int32_t i = 0; i < count; ++i) projected[i] = {b[i][0], b[i][1], b[i][2], b[i][3]};
  viewport->projectVectors(projected, count);
  for (int32_t i = 0; i < count; ++i) {
    Vector4& v = projected[i];
    if (!finite4(v)) return false;
    if (std::fabs(v.w) >= kNearW) {
      const float inverse = 1.0f / v.w;
      v.x = v.x * inverse;
      v.y = v.y * inverse;
    }
    a[i][0] = std::clamp(v.x, -kProjectedLimit, kProjectedLimit);
    a[i][1] = std::clamp(v.y, -kProjectedLimit, kProjectedLimit);
    a[i][2] = v.z, a[i][3] = v.w;
  }

  const int32_t factor = roundedFactor(*viewport);
  const float guard = render::kProjectionGuard;
  SRECT bounds;
  const uint32_t codes = render::projectedBoundsAndCodes(a, count, &bounds, factor, &viewport->zRange, guard);
  render::ProjectedVertex* from = a;
  render::ProjectedVertex* to = b;
  struct Pass {
    uint32_t code;
    bool min;
    int32_t axis;
  };
  static constexpr Pass kPasses[] = {{render::kClipBelowMinX, true, 0},
                                     {render::kClipAboveMaxX, false, 0},
                                     {render::kClipBelowMinY, true, 1},
                                     {render::kClipAboveMaxY, false, 1}};
  for (const Pass& pass : kPasses) {
    if (!(codes & pass.code) || count == 0) continue;
    count = pass.min ? render::clipPolygonMin(-guard, pass.axis, from, count, to, kCapacity)
                     : render::clipPolygonMax(guard, pass.axis, from, count, to, kCapacity);
    std::swap(from, to);
  }
  if (record) {
    raster.polygonCount = uint8_t(count);
    std::memcpy(raster.polygon, from, sizeof(render::ProjectedVertex) * size_t(count));
  }
  if (count == 0) {
    *out = {0, 0, 0, 0};
    return false;
  }
  render::projectedBoundsAndCodes(from, count, out, factor, &viewport->zRange, guard);
  if (out->xmin == out->xmax || out->ymin == out->ymax) {
    rectSetEmpty(out);
    return false;
  }
  return true;
}

bool unprojectToLocalPlane(SObject* object, const FloatPoint& stage, FloatPoint* out) {
  Viewport3D* viewport = object->findViewport3D();
  Matrix3D m;
  object->getMatrix3D(&m, nullptr, viewport);
  return unprojectThroughMatrix(m, viewport, stage, out);
}

bool unprojectThroughMatrix(const Matrix3D& m, const Viewport3D* viewport, const FloatPoint& stage,
                            FloatPoint* out) {
  const V3 ray = normalised(viewport ? V3{double(viewport->factor * stage.x - viewport->centreXScaled),
                                          double(viewport->factor * stage.y - viewport->centreYScaled),
                                          double(viewport->focalLength)}
                                     : V3{0, 0, 1});
  Vector4 o, x, y;
  matrix3DTransformPoint(m, &o, {0, 0, 0, 1});
  matrix3DTransformPoint(m, &x, {20, 0, 0, 1});
  matrix3DTransformPoint(m, &y, {0, 20, 0, 1});
  const V3 origin = asV3(o);
  const V3 along = {double(x.x) - o.x, double(x.y) - o.y, double(x.z) - o.z};
  const V3 down = {double(y.x) - o.x, double(y.y) - o.y, double(y.z) - o.z};
  const V3 normal = normalised(cross(along, down));
  const double facing = dot(ray, normal);
  if (!(std::fabs(facing) > 1e-12)) return false;
  const double distance = dot(origin, normal) / facing;
  if (!std::isfinite(distance)) return false;
  Matrix3D inverse = m;
  if (!matrix3DInvert(&inverse)) return false;
  Vector4 local;
  matrix3DTransformPoint(inverse, &local,
                         {float(ray.x * distance), float(ray.y * distance), float(ray.z * distance), 1});
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
  *out = {local.x / 20.0f, local.y / 20.0f};
  return true;
}

}  // namespace player
