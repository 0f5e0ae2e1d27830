// The Transform natives (see TransformClasses.h).
#include "binding/geom/TransformClasses.h"

#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "binding/geom/Matrix3DClasses.h"
#include "binding/geom/Projection3DClasses.h"
#include "player/core/PlayerParts.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Viewport3D.h"
#include "render/raster/RasterContext.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The movie version from which a null matrix makes an object 3D.
constexpr int32_t kNullMatrixVersion = 10;

// A missing display object and one without a core node give the same null, so one test covers
// both.
player::SObject* nodeOf(DisplayObject* object) { return object ? object->coreObject() : nullptr; }

// The node's 4x4 matrix in pixels: its transform into device sub-pixels
// scaled back by 20 / anti-alias factor, the translation in pixels.
bool pixelMatrix3D(player::SObject* node, player::Matrix3D* out) {
  if (!node->getMatrix3D(out, nullptr, nullptr)) return false;
  render::RasterContext* context = node->rasterContext();
  // Without a context, or with a factor that is not positive, 1 stands in and keeps the division
  // below defined. A factor of 4 gives s = 5, a factor of 1 gives s = 20.
  const int32_t aa = context && context->m_antialiasFactor > 0 ? context->m_antialiasFactor : 1;
  const float s = 20.0f / float(aa);
  player::matrix3DScale(out, s, s, s, false);
  // 0.05 is one twentieth, the step from twips to pixels.
  for (int i = 0; i < 3; ++i) out->m[3][i] = out->m[3][i] * 0.05f;
  return true;
}

}  // namespace

// Gives back the counted reference that ctor() took.
TransformObject::~TransformObject() { gc::releaseRCPointer(&m_displayObject); }

PlayerToplevel* TransformObject::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

void TransformObject::ctor(ScriptObject* displayObject) {
  // Null is refused before anything is stored.
  requireNonNull(playerToplevel(), displayObject, "displayObject");
  gc::writeBarrierRC(&m_displayObject, static_cast<DisplayObject*>(displayObject));
}

void TransformObject::changed() {
  // The node is used without a test, so callers must have found it non-null first, as the setters
  // here do.
  player::SObject* node = nodeOf(m_displayObject);
  node->invalidate(player::kChanged);
  node->setFlags(player::kNotTimelineControlled);
}

void TransformObject::bindMatrix3D(Matrix3DObject* matrix) {
  player::SObject* node = nodeOf(m_displayObject);
  // The old matrix loses its owner before the new one gains it, so two matrices do not both claim
  // this object. Rebinding the same matrix skips that step.
  if (Matrix3DObject* old = m_displayObject->boundMatrix3D(); old && old != matrix) old->setOwner(nullptr);
  node->setMatrix3D(matrix);
  if (matrix) matrix->setOwner(m_displayObject);
}

// The object must be 3D when this is called, because the surface is used without a null test. The
// Matrix3D is unbound before the 3D state it describes is destroyed. Callers tell the related
// nodes about the change themselves.
void TransformObject::drop3D() {
  player::SObject* node = nodeOf(m_displayObject);
  bindMatrix3D(nullptr);
  coreplayer::Surface* surface = node->props().surface;
  surface->dropSurface3D();
  // Making the object 3D set the filters bit with the 3D one; it stays only
  // while there are filters.
  surface->m_state.flags &= ~player::SURFACE_3D;
  if (!surface->m_filters.count()) surface->m_state.flags &= ~player::SURFACE_FILTERS;
  surface->m_recompute = 1;
}

// ---- the 2D matrix ----

ScriptObject* TransformObject::matrix() {
  player::SObject* node = nodeOf(m_displayObject);
  // A 3D object has no 2D matrix to show, so it answers null just like one without a node.
  if (!node || m_displayObject->is3D()) return nullptr;
  return playerToplevel()->newMatrix(node->matrix());
}

void TransformObject::setMatrix(ScriptObject* value) {
  PlayerToplevel* top = playerToplevel();
  PlayerAvmCore* player = PlayerAvmCore::of(core());
  // This runs before the node is looked up, so in older movies null is an error even for an object
  // that has no node.
  if (!value && player->effectiveMovieVersion() < kNullMatrixVersion)
    top->checkNullArgument(kNullObjectAtom, "matrix");
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return;
  if (!value) {
    m_displayObject->getSurface3D(false);
  } else {
    // The value is converted before anything is dropped, so a conversion that throws leaves the 3D
    // state in place.
    const player::MATRIX m = matrixToDisplayMatrix(top, value, &player->parts().version);
    // Remembered here because drop3D() ends the 3D state, while the notice to the 3D ancestor must
    // wait until the new matrix is stored.
    const bool was3D = m_displayObject->is3D();
    if (was3D) drop3D();
    node->setMatrix(m);
    if (was3D) node->propagate3DChange(node->find3DAncestor());
  }
  changed();
}

ScriptObject* TransformObject::concatenatedMatrix() {
  player::SObject* node = nodeOf(m_displayObject);
  if (!node || m_displayObject->is3D()) return nullptr;
  player::MATRIX m;
  node->concatenatedPixelMatrix(&m, false);
  return playerToplevel()->newMatrix(m);
}

// ---- colour and pixels ----

ScriptObject* TransformObject::colorTransform() {
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return nullptr;
  return playerToplevel()->newColorTransform(node->props().colorTransform);
}

void TransformObject::setColorTransform(ScriptObject* value) {
  PlayerToplevel* top = playerToplevel();
  requireNonNull(top, value, "colorTransform");
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return;
  node->setColorTransform(colorTransformToRecord(top, value));
  changed();
}

ScriptObject* TransformObject::concatenatedColorTransform() {
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return nullptr;
  player::ColorTransform combined;
  node->concatenatedColorTransform(&combined);
  return playerToplevel()->newColorTransform(combined);
}

ScriptObject* TransformObject::pixelBounds() {
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return nullptr;
  player::SRECT r;
  node->computePixelBounds(&r);
  // The rectangle takes a position and a size, so the far edges become differences: xmin 10 and
  // xmax 60 give a width of 50.
  return playerToplevel()->newRectangle(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
}

// ---- the 3D matrix ----

ScriptObject* TransformObject::matrix3D() {
  if (!nodeOf(m_displayObject)) return nullptr;
  if (Matrix3DObject* bound = m_displayObject->boundMatrix3D()) {
    // The pull comes before the owner test, so a matrix that no longer names this object
    // afterwards is not returned. While it is still bound, repeated reads answer the same
    // Matrix3D.
    bound->pullFromOwner();
    if (bound->owner() == m_displayObject) return bound;
  }
  if (!m_displayObject->is3D()) return nullptr;
  Matrix3DObject* made = Matrix3DObject::newMatrix(playerToplevel(), player::Matrix3D{});
  // Binding comes first because the pull reads from the matrix's owner. The default values it was
  // made with are replaced by the object's current transform.
  bindMatrix3D(made);
  made->pullFromOwner();
  return made;
}

void TransformObject::setMatrix3D(ScriptObject* value) {
  PlayerToplevel* top = playerToplevel();
  auto* matrix = static_cast<Matrix3DObject*>(value);
  if (matrix) {
    DisplayObject* owner = matrix->owner();
    // Assigning the matrix that is already bound here ends at once, without invalidating the node.
    if (owner && owner == m_displayObject) return;
    if (owner) top->throwArgumentError(kMatrix3DAssignedMoreThanError);
    // A determinant of 0 means the matrix cannot be inverted. This check and the owner check come
    // before the first change, so a refused matrix leaves the object untouched.
    if (player::matrix3DDeterminant(matrix->matrix()) == 0.0f)
      top->throwArgumentError(kInvalidRawMatrixMatrixError);
  }
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return;
  // There are four cases. Null on a 2D object changes no matrix but still reaches changed(). A
  // matrix on a 2D object makes it 3D, null on a 3D object makes it 2D, and a matrix on a 3D
  // object replaces the old one. The 3D ancestor is told only when the object enters or leaves 3D.
  if (!m_displayObject->is3D()) {
    if (matrix && m_displayObject->getSurface3D(false)) {
      // The owner must be set before the push, since the push writes to the owner.
      bindMatrix3D(matrix);
      matrix->pushToOwner();
      node->propagate3DChange(node->find3DAncestor());
    }
  } else if (!matrix) {
    drop3D();
    node->propagate3DChange(node->find3DAncestor());
  } else {
    bindMatrix3D(matrix);
    matrix->pushToOwner();
  }
  if (coreplayer::Surface* surface = node->props().surface) surface->m_recompute = 1;
  // Looked up after the branches because they may have created or destroyed the 3D state. A
  // decomposition made from the former matrix no longer holds.
  if (player::SurfaceThreeD* state = m_displayObject->threeDState()) {
    state->transformChanged = 1;
    state->decompositionValid = 0;
  }
  changed();
}

ScriptObject* TransformObject::getRelativeMatrix3D(ScriptObject* relativeTo) {
  PlayerToplevel* top = playerToplevel();
  requireNonNull(top, relativeTo, "relativeTo");
  player::SObject* node = nodeOf(m_displayObject);
  auto* other = static_cast<DisplayObject*>(relativeTo);
  player::SObject* otherNode = nodeOf(other);
  // This object must be 3D, while relativeTo may be 2D and is lifted to a 4x4 matrix below.
  if (!node || !otherNode || !m_displayObject->is3D()) return nullptr;
  player::Matrix3D m, r;
  if (!pixelMatrix3D(node, &m)) return nullptr;
  if (other->is3D()) {
    if (!pixelMatrix3D(otherNode, &r)) return nullptr;
  } else {
    player::MATRIX flat;
    otherNode->concatenatedPixelMatrix(&flat, false);
    player::matrix3DFrom2DUnitZ(&r, flat);
    // Brings the lifted translation to the units pixelMatrix3D() uses, so that the two matrices
    // can be combined: 200 becomes 10.
    for (int i = 0; i < 3; ++i) r.m[3][i] = r.m[3][i] * 0.05f;
  }
  // A relation to a space that cannot be inverted has no matrix.
  if (!player::matrix3DInvert(&r)) return nullptr;
  // r is inverted by now, so the product leads from this object's space to the shared one and on
  // into the space of relativeTo.
  player::matrix3DMultiply(&m, r);
  return Matrix3DObject::newMatrix(top, m);
}

// ---- the perspective projection ----

ScriptObject* TransformObject::perspectiveProjection() {
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return nullptr;
  player::DisplayList* list = node->getDisplayList();
  const bool ownRoot = list && node == list->root();
  // A node normally needs a viewport of its own. The display list's root also qualifies when the
  // search finds one for it.
  if (!node->props().viewport3D && !(ownRoot && node->findViewport3D())) return nullptr;
  PlayerToplevel* top = playerToplevel();
  auto* made = static_cast<PerspectiveProjectionObject*>(
      top->constructWithSignature(top->getClassById(p::cls::PerspectiveProjection)));
  // Until this call the new object describes its own default viewport. Linked, it reads and
  // changes the node's, so projections obtained by separate calls act on the same viewport.
  made->linkTo(m_displayObject);
  return made;
}

void TransformObject::setPerspectiveProjection(ScriptObject* value) {
  player::SObject* node = nodeOf(m_displayObject);
  if (!node) return;
  auto* projection = static_cast<PerspectiveProjectionObject*>(value);
  // viewport(false) falls back to the projection's own viewport, so source is null only when the
  // value is null.
  const player::Viewport3D* source = projection ? projection->viewport(false) : nullptr;
  auto* current = static_cast<player::Viewport3D*>(node->props().viewport3D);
  if (!current) {
    // The node gets a copy, not the projection's viewport. Assigning does not link the projection,
    // so changing it later does not reach this node unless it was linked to it already.
    if (source) node->setViewport3D(new player::Viewport3D(source));
  } else if (!source) {
    node->setViewport3D(nullptr);
  } else if (source != current) {
    // The projection data copied in; the next use computes it again.
    current->projection = source->projection;
    current->baseProjection = source->baseProjection;
    current->factor = source->factor;
    current->halfWidth = source->halfWidth, current->halfHeight = source->halfHeight;
    current->centreX = source->centreX, current->centreY = source->centreY;
    current->centreXScaled = source->centreXScaled, current->centreYScaled = source->centreYScaled;
    current->fieldOfView = source->fieldOfView;
    current->focalLength = source->focalLength;
    current->nearDistance = source->nearDistance, current->farDistance = source->farDistance;
    current->computed = 0;
  }
  node->invalidate(player::kChanged);
}

// ---- the class object ----

ScriptObject* TransformClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TransformObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
