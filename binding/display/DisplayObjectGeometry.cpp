// DisplayObject's geometry queries: getBounds and getRect, the hit tests
// behind hitTestObject and hitTestPoint, the conversions between the
// object's space and the stage, and their 3D forms. Script values are
// pixels, the core's twips (20 a pixel); every Number-to-twips step is
// times 20 through ToInt32 (truncated, NaN 0), every way back is a division
// in double precision.
//
// Invariant: an unbound object answers null or false (globalToLocal and
// localToGlobal leave the answer to the core); nothing is thrown for it.
#include "player/core/DisplayProperties.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "binding/geom/Matrix3DClasses.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Viewport3D.h"
#include "player/movie/ScriptPlayer.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// Fractions of a pixel survive: 25 twips give 1.25.
double pixelsOf(int32_t twips) { return double(twips) / 20; }

// x and y of a Point in twips.
player::SPOINT pointInTwips(PlayerToplevel* top, ScriptObject* point) {
  // Each coordinate is truncated by itself: an x of 1.27 is 25.4 twips and becomes 25, an x of
  // -1.27 becomes -25.
  const double x = atomToNumber(top->getPublicProperty(point->asAtom(), "x"));
  const double y = atomToNumber(top->getPublicProperty(point->asAtom(), "y"));
  return {truncateToTwips(x), truncateToTwips(y)};
}

ScriptObject* newPoint(PlayerToplevel* top, double x, double y) {
  return top->constructWithSignature<"nn">(top->getClassById(p::cls::Point), x, y);
}

// The smallest box holding the four corners of the stage box in the
// target's space.
player::SRECT stageBoxInSpace(PlayerAvmCore& avm, player::SObject* target, const player::SRECT& box) {
  player::SRECT out;
  player::rectSetEmpty(&out);
  // All four corners are needed because the target may be rotated. With a square stage box and a
  // target turned by 45 degrees, two opposite corners land on one vertical line and would give a
  // box of no width; the other two supply it.
  const player::SPOINT corners[4] = {
      {box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmin, box.ymax}, {box.xmax, box.ymax}};
  for (player::SPOINT corner : corners) {
    avm.parts().displayProperties.globalToLocal(target, &corner, false);
    // An empty box is replaced by the corner, not widened by it, so the values rectSetEmpty leaves
    // behind never enter the min and max.
    if (player::rectIsEmpty(out)) {
      out = {corner.x, corner.x, corner.y, corner.y};
    } else {
      out = {std::min(out.xmin, corner.x), std::max(out.xmax, corner.x), std::min(out.ymin, corner.y),
             std::max(out.ymax, corner.y)};
    }
  }
  return out;
}

// A point read in the root movie's main timeline, taken to the stage (or the device).
void rootTimelineToStage(PlayerAvmCore& avm, player::SPOINT* point, bool toDevice) {
  // Without a timeline object for the root movie the point stays as it came, so the caller goes on
  // with the script's own coordinates.
  if (player::SObject* timeline = avm.parts().movies.timelineObject(avm.parts().state.rootMovie))
    avm.parts().displayProperties.localToGlobal(timeline, point, toDevice);
}

// Edges count as part of the box: 0..100 and 100..200 touch. Empty boxes have to be ruled out by
// the caller first, as hitTest does.
bool boxesTouch(const player::SRECT& a, const player::SRECT& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// The right and bottom edges are inside too, so a box of 0..100 contains x = 100.
bool boxContains(const player::SRECT& box, player::SPOINT point) {
  return point.x >= box.xmin && point.x <= box.xmax && point.y >= box.ymin && point.y <= box.ymax;
}

}  // namespace

// Takes the bounds in the object's own space, then goes through the stage to the target's space.
// False means the box is empty. The object must be bound, since the node is used without a test;
// callers check m_coreObject first.
bool DisplayObject::boundsInSpace(player::SObject* target, player::SRECT* out, bool noStrokes) {
  player::SObject* node = m_coreObject;
  // The own content and children under the identity: the object's own
  // space, for a 3D object without its 3D matrix (its 2D matrix is the
  // identity while it is 3D).
  player::MATRIX identity;
  player::matrixSetIdentity(&identity, &playerCore()->parts().version);
  node->subtreeBounds(identity, out, true, noStrokes, false);
  // The object's own space needs no trip over the stage, which would put whole-twip coordinates
  // through two conversions. An empty box stops here as well, because its values are no
  // coordinates to transform.
  if (target == node || player::rectIsEmpty(*out)) return !player::rectIsEmpty(*out);
  PlayerAvmCore& avm = *playerCore();
  // The stage is the common ground of the two objects. The box there is upright again, and
  // stageBoxInSpace then boxes its corners once more, so with rotation on the way the result can
  // be larger than the tightest box around the content.
  avm.parts().displayProperties.localRectToGlobal(node, out, false);
  *out = stageBoxInSpace(avm, target, *out);
  return !player::rectIsEmpty(*out);
}

// A null target, or one that is not bound, falls back to the object's own space. The cast is
// unchecked: the caller must pass a DisplayObject or null.
ScriptObject* DisplayObject::boundsAsRectangle(ScriptObject* targetSpace, bool noStrokes) {
  if (!m_coreObject) return nullptr;
  auto* target = static_cast<DisplayObject*>(targetSpace);
  player::SObject* space = target && target->coreObject() ? target->coreObject() : m_coreObject;
  player::SRECT box;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ClassClosure* rectangle = top->getClassById(p::cls::Rectangle);
  // An object without content gives a Rectangle of four zeros, so the values that mark an empty
  // SRECT never reach the script.
  if (!boundsInSpace(space, &box, noStrokes))
    return top->constructWithSignature<"nnnn">(rectangle, 0.0, 0.0, 0.0, 0.0);
  // The size is subtracted after the conversion to double, where the difference of two far apart
  // edges cannot overflow. Edges of -30 and 50 twips give x = -1.5 and width = 2.5 + 1.5 = 4.
  return top->constructWithSignature<"nnnn">(rectangle, pixelsOf(box.xmin), pixelsOf(box.ymin),
                                             pixelsOf(box.xmax) - pixelsOf(box.xmin),
                                             pixelsOf(box.ymax) - pixelsOf(box.ymin));
}

ScriptObject* DisplayObject::getBounds(ScriptObject* targetSpace) {
  return boundsAsRectangle(targetSpace, false);
}

ScriptObject* DisplayObject::getRect(ScriptObject* targetSpace) {
  return boundsAsRectangle(targetSpace, true);
}

// Own-space bounds taken to the stage in one step. For an object without content the box stays
// empty, so callers test it with rectIsEmpty before comparing. The object must be bound.
player::SRECT DisplayObject::stageBounds() {
  player::SRECT box;
  if (boundsInSpace(m_coreObject, &box, false))
    playerCore()->parts().displayProperties.localRectToGlobal(m_coreObject, &box, false);
  return box;
}

// Three tests in one: box against box when pointMode is off, point against box when shapeFlag is
// off, and otherwise point against the drawn shape.
AotBool DisplayObject::hitTest(AotBool pointMode, double x, double y, AotBool shapeFlag,
                               ScriptObject* other) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Comes before the test for an unbound object, so a null argument is reported even there. Point
  // mode takes no other object and skips it.
  if (!pointMode && !other) top->checkNullArgument(kNullObjectAtom, "hitTestObject");
  if (!m_coreObject) return false;
  PlayerAvmCore& avm = *playerCore();
  if (!pointMode) {
    auto* otherObject = static_cast<DisplayObject*>(other);
    if (!otherObject->coreObject()) return false;
    const player::SRECT theirs = otherObject->stageBounds();
    const player::SRECT ours = stageBounds();
    // Only the upright boxes on the stage are compared, so two objects can hit without their
    // shapes meeting. An empty box hits nothing.
    return !player::rectIsEmpty(theirs) && !player::rectIsEmpty(ours) && boxesTouch(ours, theirs);
  }
  player::SPOINT point = {truncateToTwips(x), truncateToTwips(y)};
  if (!shapeFlag) {
    // The point has to be in stage twips like the box from stageBounds; the shape test further
    // down asks for device coordinates instead.
    rootTimelineToStage(avm, &point, false);
    const player::SRECT box = stageBounds();
    return !player::rectIsEmpty(box) && boxContains(box, point);
  }
  if (!playerCore()->stage()) return false;
  rootTimelineToStage(avm, &point, true);
  player::DrawState state;
  // The point goes in by address, so the hit test below has to use it as this call leaves it. A
  // failure counts as no hit.
  if (!m_coreObject->parentDrawState(&state, &point)) return false;
  player::SObject* hit = nullptr;
  // Whichever node is reported counts as a hit; the script learns only whether there was one.
  m_coreObject->hitTestPoint(&hit, state, nullptr, point, point, false, false, nullptr);
  return hit != nullptr;
}

ScriptObject* DisplayObject::globalToLocal(ScriptObject* point) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, point, "point");
  player::SPOINT p = pointInTwips(top, point);
  playerCore()->parts().displayProperties.globalToLocal(m_coreObject, &p, false);
  // The answer is a new Point and the argument keeps its values. Coordinates come back as
  // multiples of 0.05 pixel, since the core worked in whole twips.
  return newPoint(top, pixelsOf(p.x), pixelsOf(p.y));
}

ScriptObject* DisplayObject::localToGlobal(ScriptObject* point) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, point, "point");
  player::SPOINT p = pointInTwips(top, point);
  playerCore()->parts().displayProperties.localToGlobal(m_coreObject, &p, false);
  return newPoint(top, pixelsOf(p.x), pixelsOf(p.y));
}

ScriptObject* DisplayObject::globalToLocal3D(ScriptObject* point) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, point, "point");
  if (!m_coreObject) return nullptr;
  // Checked after the binding, so an unbound object answers null and only a bound object that is
  // not 3D throws.
  if (!is3D()) top->throwArgumentError(kParametersInvalidError);
  player::SPOINT p = pointInTwips(top, point);
  playerCore()->parts().displayProperties.globalToLocal(m_coreObject, &p, false);
  return Matrix3DObject::newVector(top, pixelsOf(p.x), pixelsOf(p.y), 0, 1);
}

ScriptObject* DisplayObject::local3DToGlobal(ScriptObject* position) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  requireNonNull(top, position, "position");
  const player::Vector4 v = Matrix3DObject::vectorOf(position);
  if (!m_coreObject) return nullptr;
  getSurface3D(false);
  player::Viewport3D* viewport = m_coreObject->findViewport3D();
  // No viewport to project through: the answer is the point 0, 0, whereas a failing matrix below
  // answers null.
  if (!viewport) return newPoint(top, 0, 0);
  player::Matrix3D m;
  if (!m_coreObject->getMatrix3D(&m, nullptr, viewport)) return nullptr;
  player::Vector4 projected;
  // Pixels become twips in float here and are not truncated, so 0.03 stays 0.6 of a twip. The
  // fourth component is set to 1 whatever the script's vector holds, which lets the matrix's
  // translation apply.
  player::matrix3DTransformPoint(m, &projected, {v.x * 20.0f, v.y * 20.0f, v.z * 20.0f, 1.0f});
  player::matrix3DTransformPoint(viewport->projection, &projected, projected);
  // The perspective divide. A w of 0 leaves x and y undivided instead of making them infinite; z
  // is left alone because nothing below reads it.
  if (projected.w != 0.0f) {
    const float k = 1.0f / projected.w;
    projected.x = projected.x * k, projected.y = projected.y * k;
  }
  // Device sub-pixels back to stage pixels through the pixel-to-device matrix.
  player::MATRIX pixels;
  m_coreObject->pixelToDeviceMatrix(&pixels);
  player::Matrix3D toDevice;
  player::matrix3DFrom2DUnitZ(&toDevice, pixels);
  if (!player::matrix3DInvert(&toDevice)) return nullptr;
  player::Vector4 stage;
  player::matrix3DTransformPoint(toDevice, &stage, {projected.x, projected.y, 0, 1});
  // A factor of 0 counts as 1 to keep the division finite. With a factor of 2, a stage.x of 300
  // becomes 150.
  const float scale = viewport->factor != 0 ? viewport->factor : 1.0f;
  return newPoint(top, double(stage.x / scale), double(stage.y / scale));
}

}  // namespace velmora
