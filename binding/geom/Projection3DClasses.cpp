// Utils3D, PerspectiveProjection and Vector3D's native halves (see
// Projection3DClasses.h).
#include "binding/geom/Projection3DClasses.h"

#include <cmath>
#include <numbers>

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/geom/Point.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/geom/Matrix3DClasses.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

constexpr double kPi = std::numbers::pi;
// The own viewport's area (twips) and scale while unlinked.
constexpr int32_t kDefaultAreaTwips = 10000;
constexpr float kDefaultViewportScale = 4;

// Goes through the vector's generic atom access, so the same loop serves vectors of different
// element types at the cost of a conversion per read.
double elementNumber(VectorBaseObject* vector, uint32_t i) {
  return atomToNumber(vector->getUintProperty(i));
}

player::MATRIX floatIdentity() {
  player::MATRIX m;
  player::matrixSetFloatScale(1.0f, 1.0f, &m);
  return m;
}

// The point (x, y, z, 1) through m; false when w is 0 (nothing to divide by).
bool projected(const player::Matrix3D& m, float x, float y, float z, player::Vector4* out) {
  // The transformed point is stored even when the answer is false, so callers can still use its
  // undivided x, y and z.
  player::matrix3DTransformPoint(m, out, {x, y, z, 1.0f});
  return out->w != 0.0f;
}

}  // namespace

// ---- Utils3D ----

ScriptObject* Utils3DClass::projectVector(ScriptObject* m, ScriptObject* v) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, m, "matrix");
  requireNonNull(top, v, "vector");
  const player::Vector4 in = Matrix3DObject::vectorOf(v);
  player::Vector4 r;
  // The fourth value of the result is w as the transform left it, not 1. A transformed (8, 4, 2,
  // 2) comes back as (4, 2, 1) with w still 2. With w = 0 the four values are returned as they
  // are.
  if (projected(matrix3DArgument(m)->matrix(), in.x, in.y, in.z, &r)) {
    const float k = 1.0f / r.w;
    r.x = r.x * k, r.y = r.y * k, r.z = r.z * k;
  }
  return Matrix3DObject::newVector(top, r.x, r.y, r.z, r.w);
}

void Utils3DClass::projectVectors(ScriptObject* m, ScriptObject* verts, ScriptObject* projectedVerts,
                                  ScriptObject* uvts) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, m, "matrix");
  requireNonNull(top, verts, "vertices");
  requireNonNull(top, projectedVerts, "projectedVertices");
  requireNonNull(top, uvts, "uvts");
  auto* in = static_cast<VectorBaseObject*>(verts);
  auto* out = static_cast<VectorBaseObject*>(projectedVerts);
  auto* uvt = static_cast<VectorBaseObject*>(uvts);
  // Integer division leaves out an incomplete last vertex: 7 numbers hold 2 vertices, and the
  // seventh is not projected.
  const uint32_t n = in->getLength() / 3;
  if (out->getLength() < 2 * n) out->resize(2 * n);
  if (uvt->getLength() < 3 * n) uvt->resize(3 * n);
  // The lengths are read again after the resizes, so the loop runs only when both outputs have
  // room for n vertices. The uvts are measured against the full input length, leftover numbers
  // included.
  if (n == 0 || out->getLength() / 2 < n || uvt->getLength() < in->getLength()) return;
  const player::Matrix3D matrix = matrix3DArgument(m)->matrix();
  AvmCore* c = core();
  for (uint32_t i = 0; i < n; ++i) {
    player::Vector4 r;
    const bool divided =
        projected(matrix, float(elementNumber(in, 3 * i)), float(elementNumber(in, 3 * i + 1)),
                  float(elementNumber(in, 3 * i + 2)), &r);
    // A transformed (6, 3, z, 2) gives k = 0.5, so 3 and 1.5 are stored and the third uvt value
    // becomes 0.5. With w = 0 the factor 1 keeps x and y undivided and the third uvt value is 0.
    const float k = divided ? 1.0f / r.w : 1.0f;
    // The vertex has been read completely by now, and 2i + 1 lies below the next vertex's first
    // index 3i + 3. The input vector can therefore double as the output without spoiling vertices
    // still to be read.
    out->setUintProperty(2 * i, c->doubleToAtom(r.x * k));
    out->setUintProperty(2 * i + 1, c->doubleToAtom(r.y * k));
    // The vertex's first two uvt values are left alone, since they belong to the caller's texture
    // mapping.
    uvt->setUintProperty(3 * i + 2, c->doubleToAtom(divided ? 1.0 / double(r.w) : 0.0));
  }
}

ScriptObject* Utils3DClass::pointTowards(double percent, ScriptObject* mat, ScriptObject* pos,
                                         ScriptObject* at, ScriptObject* up) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, mat, "fromMat");
  requireNonNull(top, pos, "target");
  const float t = clampPercent(percent);
  const player::Vector4 target = Matrix3DObject::vectorOf(pos);
  // A null at or up is allowed and replaced by a fixed axis, y for at and z for up, unlike the
  // matrix and the target, which are required.
  const player::Vector4 forward = at ? Matrix3DObject::vectorOf(at) : player::Vector4{0, 1, 0, 0};
  const player::Vector4 upward = up ? Matrix3DObject::vectorOf(up) : player::Vector4{0, 0, 1, 0};
  // The result starts as a copy of mat, so the caller's matrix is not changed and the early return
  // below has a usable answer.
  Matrix3DObject* result = Matrix3DObject::newMatrix(top, matrix3DArgument(mat)->matrix());
  // This points into the result's own fourth row. It has to be read before the interpolation
  // writes to that matrix.
  const float* translation = result->matrix().m[3];
  player::Matrix3D b, n;
  player::matrix3DSetTranslation(&b, translation[0], translation[1], translation[2], true);
  player::matrix3DSetDiagonal(&n, 1.0f);
  // b is turned from the start position to the target, n describes the orientation given by at and
  // up. If either direction cannot be set up, the answer is the unturned copy of mat.
  if (!player::matrix3DPointAt(&b, target, {0, -1, 0, 0}, 0) ||
      !player::matrix3DPointAt(&n, forward, upward, 0))
    return result;
  // For a pure rotation the transpose is the inverse, which lets the orientation of at and up be
  // taken out of the turn towards the target.
  player::matrix3DTranspose(&n);
  player::matrix3DMultiplyLeft(&b, n);
  // The product may have altered the fourth row. Restoring it makes both ends of the interpolation
  // share one position, so the percentage turns the object without moving it.
  for (int i = 0; i < 4; ++i) b.m[3][i] = translation[i];
  player::matrix3DInterpolate(&result->matrix(), b, t);
  return result;
}

// ---- PerspectiveProjection ----

PerspectiveProjectionObject::PerspectiveProjectionObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  ctor();
}

void PerspectiveProjectionObject::ctor() {
  // From here on m_own is set, which is what lets viewport() fall back to it without a null check.
  // No owner is linked yet during construction, so the rebuild below uses the default area, scale
  // and identity matrix.
  m_own = std::make_unique<player::Viewport3D>(player::kDefaultFieldOfViewDegrees, floatIdentity(),
                                               kDefaultViewportScale,
                                               player::SRECT{0, kDefaultAreaTwips, 0, kDefaultAreaTwips});
  rebuild(m_own.get());
}

DisplayObject* PerspectiveProjectionObject::owner() const {
  // The weak reference can answer null once the owner has been collected, so callers look the
  // owner up anew and test the result.
  return m_owner ? static_cast<DisplayObject*>(m_owner->get()) : nullptr;
}

void PerspectiveProjectionObject::linkTo(DisplayObject* newOwner) {
  // A null owner unlinks. The rebuild then works on the own viewport, which keeps the field of
  // view and centre last copied from the former owner.
  gc::writeBarrier(&m_owner, newOwner ? gc::GC::getWeakRef(newOwner) : nullptr);
  if (player::Viewport3D* linked = viewport(false)) rebuild(linked);
}

player::Viewport3D* PerspectiveProjectionObject::viewport(bool forChange) {
  DisplayObject* linked = owner();
  player::SObject* node = linked ? linked->coreObject() : nullptr;
  auto* own = node ? static_cast<player::Viewport3D*>(node->props().viewport3D) : nullptr;
  // Three situations end here: no live owner, an owner without a core node, and a node without a
  // viewport. In none of them is a node invalidated, even for a change.
  if (!own) return m_own.get();
  if (forChange) node->invalidate(player::kChanged);
  return own;
}

// The area is the linked owner's projected source while its 3D state has
// one, else 500 x 500 pixels; the scale is that of the owner's surface (of
// its display list while it has none), 4 unlinked; the matrix is the
// owner's pixel-to-device matrix, the identity unlinked.
void PerspectiveProjectionObject::rebuild(player::Viewport3D* vp) {
  player::SRECT area{0, kDefaultAreaTwips, 0, kDefaultAreaTwips};
  float scale = kDefaultViewportScale;
  player::MATRIX pixels = floatIdentity();
  DisplayObject* linked = owner();
  if (player::SObject* node = linked ? linked->coreObject() : nullptr) {
    if (player::SurfaceThreeD* state = linked->threeDState()) {
      if (!player::rectIsEmpty(state->projectedSource)) area = state->projectedSource;
    }
    if (const coreplayer::Surface* surface = node->props().surface) {
      scale = float(surface->m_rasterContext.m_antialiasFactor);
    } else if (player::DisplayList* list = node->getDisplayList()) {
      scale = float(list->m_raster.m_antialiasFactor);
    }
    node->pixelToDeviceMatrix(&pixels);
  }
  // The centre is kept in unscaled units and its scaled twin is derived again here, because the
  // scale can differ from the last call. At scale 4 a centreX of 250 becomes 1000.
  vp->centreXScaled = scale * vp->centreX;
  vp->centreYScaled = scale * vp->centreY;
  // The mark is cleared before compute() so that earlier results do not count as current after the
  // centre, area or scale changed.
  vp->computed = 0;
  vp->compute(area.xmax - area.xmin, area.ymax - area.ymin, scale, pixels);
  // The copy below matters once the owner is collected or loses its viewport: reads then fall back
  // to the own one and find the last known projection.
  if (vp == m_own.get()) return;
  // The own viewport keeps a copy of the linked one's projection data.
  m_own->projection = vp->projection;
  m_own->baseProjection = vp->baseProjection;
  m_own->fieldOfView = vp->fieldOfView;
  m_own->focalLength = vp->focalLength;
  m_own->centreX = vp->centreX, m_own->centreY = vp->centreY;
  m_own->centreXScaled = vp->centreXScaled, m_own->centreYScaled = vp->centreYScaled;
  m_own->factor = vp->factor;
}

// The viewport stores the angle in radians while scripts see degrees.
double PerspectiveProjectionObject::fieldOfView() { return viewport(false)->fieldOfView * 180 / kPi; }

void PerspectiveProjectionObject::setFieldOfView(double degrees) {
  // The test is written as a negation so that NaN, which fails both comparisons, is rejected too.
  // It comes before viewport(true), so a bad value neither changes nor invalidates the owner.
  if (!(degrees > 0 && degrees < 180))
    static_cast<PlayerToplevel*>(toplevel())->throwArgumentError(kInvalidFieldOfViewValueValueError);
  player::Viewport3D* vp = viewport(true);
  vp->fieldOfView = degrees * kPi / 180;
  rebuild(vp);
}

double PerspectiveProjectionObject::focalLength() {
  const player::Viewport3D* vp = viewport(false);
  // The viewport's focal length carries the device factor, and dividing by it gives the script's
  // units. The setter does the same with halfWidth.
  return double(vp->focalLength) / double(vp->factor);
}

void PerspectiveProjectionObject::setFocalLength(double f) {
  // Infinity passes the first comparison and needs the second test.
  if (!(f > 0) || !std::isfinite(f)) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->throwArgumentErrorString(kInvalidFocalLengthError, atomToString(core(), core()->doubleToAtom(f)));
  }
  const player::Viewport3D* vp = viewport(false);
  const double h = double(vp->halfWidth) / double(vp->factor);
  const double r = std::sqrt(h * h + f * f);
  // The angle is twice the arc tangent of h / f, and the focal length then follows from it in the
  // rebuild. With h = 250 and f = 250 both ratios are about 0.707, atan2 gives a quarter of pi,
  // and the field of view is 90 degrees. Going through setFieldOfView also brings its range check
  // and the owner's invalidation.
  setFieldOfView(2 * (kPi / 2 - std::atan2(f / r, h / r)) * 180 / kPi);
}

ScriptObject* PerspectiveProjectionObject::projectionCenter() {
  const player::Viewport3D* vp = viewport(false);
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The Point is a new object, so changing its x or y does not move the centre until it is
  // assigned back.
  return top->constructWithSignature<"nn">(top->getClassById(p::cls::Point), double(vp->centreX),
                                           double(vp->centreY));
}

void PerspectiveProjectionObject::setProjectionCenter(ScriptObject* point) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, point, "point");
  // Both coordinates are read before the viewport is requested for a change, so a read that throws
  // leaves the centre and the owner as they were.
  const double x = atomToNumber(top->getPublicProperty(point->asAtom(), "x"));
  const double y = atomToNumber(top->getPublicProperty(point->asAtom(), "y"));
  player::Viewport3D* vp = viewport(true);
  vp->centreX = float(x), vp->centreY = float(y);
  rebuild(vp);
}

ScriptObject* PerspectiveProjectionObject::toMatrix3D() {
  const player::Viewport3D* vp = viewport(false);
  // Works on a copy, so taking the device factor out of x and y leaves the viewport's own
  // projection intact. z is not scaled.
  player::Matrix3D m = vp->projection;
  const float k = 1.0f / vp->factor;
  player::matrix3DScale(&m, k, k, 1.0f, false);
  return Matrix3DObject::newMatrix(static_cast<PlayerToplevel*>(toplevel()), m);
}

ScriptObject* PerspectiveProjectionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<PerspectiveProjectionObject>(ivtable, ivtable, prototype);
}

// ---- Vector3D ----

Vector3DClass::~Vector3DClass() {
  for (ScriptObject*& reference : m_references) gc::releaseRCPointer(&reference);
}

ScriptObject* Vector3DClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<Vector3DObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
