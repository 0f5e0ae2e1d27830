// The render-state natives of DisplayObject (see DisplayRenderStateClasses.h).
// The surface state goes through the node's activation setters, which make
// the surface, mark the player's surfaces in use, ask for a rebuild and
// invalidate on a change; the conversions from script values are the
// geometry conversions' rounding rules.
#include "binding/display/DisplayRenderStateClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/filters/BitmapFilterClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/DrawState.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Layout.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The cast is unchecked: every receiver handed to these natives must be a DisplayObject.
DisplayObject* displayObject(ScriptObject* self) { return static_cast<DisplayObject*>(self); }
PlayerToplevel* playerToplevel(ScriptObject* self) { return static_cast<PlayerToplevel*>(self->toplevel()); }
player::SObject* coreNodeOf(ScriptObject* self) { return displayObject(self)->coreObject(); }
coreplayer::Surface* surfaceOf(player::SObject* node) { return node->props().surface; }
// A node without a surface reads as having no flag set, so getters can ask without making a
// surface.
uint32_t surfaceFlags(player::SObject* node) {
  const coreplayer::Surface* surface = surfaceOf(node);
  return surface ? surface->m_state.flags : 0;
}
void checkNonNull(ScriptObject* self, Atom value, const char* name) {
  playerToplevel(self)->checkNullArgument(value, name);
}
// A null pointer has to become the null atom before the null check can see it, since asAtom needs
// an object.
Atom atomOf(ScriptObject* object) { return object ? object->asAtom() : kNullObjectAtom; }

}  // namespace

// ---- filters ----

ArrayObject* DisplayRenderState::filters(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  if (!node) return nullptr;
  PlayerToplevel* top = playerToplevel(self);
  coreplayer::Surface* surface = surfaceOf(node);
  // A bound object without a surface has no filters and gets a new empty array; reading does not
  // create the surface.
  if (!surface) return top->arrayClass()->newArray(0);
  return filterArrayOf(top, surface->m_filters);
}

void DisplayRenderState::setFilters(MethodEnv*, ScriptObject* self, ArrayObject* value) {
  player::SObject* node = coreNodeOf(self);
  // Assigning null to a node without a surface has nothing to clear, and going on would create a
  // surface for it.
  if (!node || (!value && !surfaceOf(node))) return;
  ensureSurface(displayObject(self));
  // The clones made before an element that throws are kept and drawn: the
  // node takes whatever the conversion reached, on both ways out.
  render::SurfaceFilterList made;
  // Installs the list from its destructor, which also runs when the conversion throws; a plain
  // call after the conversion would be skipped then. It must be declared after made, so that it is
  // destroyed first and the list is still there to be read.
  struct Install {
    player::SObject* node;
    render::SurfaceFilterList* made;
    ~Install() { node->setFilters(made); }
  } install{node, &made};
  setFilterRecords(playerToplevel(self), made, value);
}

void DisplayObject::resetFilters() {
  player::SObject* node = coreObject();
  if (!node || !surfaceOf(node)) return;
  // Takes the whole surface off the node, and with it the state kept there, such as the flags, the
  // scroll rectangle and the opaque colour, not just the filters.
  node->setSurface(nullptr);
  node->invalidate(player::kChanged);
}

// ---- blend mode and blend shader ----

String* DisplayRenderState::blendMode(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  return node ? playerToplevel(self)->blendModeName(node->props().blendMode) : nullptr;
}

void DisplayRenderState::setBlendMode(MethodEnv*, ScriptObject* self, String* value) {
  // Runs before the binding is looked at, so null is reported for an unbound object too. An
  // unknown name is reported only for a bound one, because the lookup comes after the return.
  checkNonNull(self, value ? value->asAtom() : kNullStringAtom, "blendMode");
  player::SObject* node = coreNodeOf(self);
  if (!node) return;
  const int32_t index = playerToplevel(self)->blendModeIndex(self->core()->internString(value));
  // An unchanged mode skips the setter, but the invalidation below runs either way.
  if (index != node->props().blendMode) node->setBlendMode(uint8_t(index));
  node->invalidate(player::kChanged);
}

void DisplayRenderState::setBlendShader(MethodEnv*, ScriptObject* self, ScriptObject* value) {
  checkNonNull(self, atomOf(value), "blendShader");
  PlayerToplevel* top = playerToplevel(self);
  // A shader without data (null, or none at all) has no byte code.
  const Atom data = top->getPublicProperty(value->asAtom(), "data");
  // Undefined is turned into null so that both fail the same check. This too comes before the
  // binding test, so an unbound object still reports a shader without data.
  checkNonNull(self, atomIsNullOrUndefined(data) ? kNullObjectAtom : data, "data");
  DisplayObject* object = displayObject(self);
  player::SObject* node = object->coreObject();
  if (!node) return;
  // The field holds a counted reference, so it is written through the barrier: a plain assignment
  // would hide the new shader from the collector and leave the old one's count unchanged.
  gc::writeBarrierRC(&object->m_blendShader, value);
  // The interpreters of an earlier blend shader go; the shader service
  // compiles no program, so none are made for this one and the blend mode
  // stays as it was.
  node->freeShader();
}

// ---- cacheAsBitmap and its matrix ----

AotBool DisplayRenderState::cacheAsBitmap(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  return node && (surfaceFlags(node) & (player::SURFACE_CACHE_AS_BITMAP | player::SURFACE_FILTERS)) != 0;
}

void DisplayRenderState::setCacheAsBitmap(MethodEnv*, ScriptObject* self, AotBool value) {
  player::SObject* node = coreNodeOf(self);
  // Turning caching off on a node without a surface changes nothing, so no surface is made for it.
  if (!node || (!value && !surfaceOf(node))) return;
  node->setCacheAsBitmap(value != 0);
}

ScriptObject* DisplayRenderState::cacheAsBitmapMatrix(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  const player::CacheAsBitmapMatrix* copy = node ? node->cacheAsBitmapMatrix() : nullptr;
  return copy ? playerToplevel(self)->newMatrix(copy->matrix) : nullptr;
}

void DisplayRenderState::setCacheAsBitmapMatrix(MethodEnv*, ScriptObject* self, ScriptObject* value) {
  player::SObject* node = coreNodeOf(self);
  if (!node) return;
  if (!value) {
    node->setCacheAsBitmapMatrix(nullptr);
  } else {
    PlayerToplevel* top = playerToplevel(self);
    // Converted before the node is touched, so an error in reading the script's matrix leaves the
    // node's matrix as it was. The setter gets the address of this local, which is valid only
    // during the call.
    const player::MATRIX matrix = matrixToDisplayMatrix(top, value, &top->playerCore()->parts().version);
    node->setCacheAsBitmapMatrix(&matrix);
  }
  node->invalidate(player::kChanged);
}

// ---- opaque background, scroll rectangle, scale-9 grid ----

Atom DisplayRenderState::opaqueBackground(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  // The flag decides, not the colour, because 0 is a valid colour: black.
  if (!node || !(surfaceFlags(node) & player::SURFACE_OPAQUE_BACKGROUND)) return kNullObjectAtom;
  // The top byte is dropped: a stored 0xFF336699 reads as 0x336699, which is 3368601. The result
  // is therefore never negative.
  return self->core()->intToAtom(int32_t(surfaceOf(node)->m_state.opaqueColor & 0xFFFFFFu));
}

void DisplayRenderState::setOpaqueBackground(MethodEnv*, ScriptObject* self, Atom value) {
  player::SObject* node = coreNodeOf(self);
  if (!node) return;
  if (atomIsNullOrUndefined(value)) {
    node->setOpaqueBackground(nullptr);
  } else {
    // Only the low 24 bits count: -1 becomes 0xFFFFFF, and 0 sets black where null would clear the
    // background.
    const uint32_t rgb = uint32_t(doubleToInt32(atomToNumber(value))) & 0xFFFFFFu;
    node->setOpaqueBackground(&rgb);
  }
  node->invalidate(player::kChanged);
}

ScriptObject* DisplayRenderState::scrollRect(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  if (!node || !(surfaceFlags(node) & player::SURFACE_SCROLL_RECT)) return nullptr;
  const player::SurfaceState& s = surfaceOf(node)->m_state;
  // Stored in twips, read in pixels: a scrollWidth of 2000 reads as 100.
  return playerToplevel(self)->newRectangle(s.scrollX / 20, s.scrollY / 20, s.scrollWidth / 20,
                                            s.scrollHeight / 20);
}

void DisplayRenderState::setScrollRect(MethodEnv*, ScriptObject* self, ScriptObject* value) {
  player::SObject* node = coreNodeOf(self);
  if (!node) return;
  if (!value) {
    node->setScrollRect(nullptr);
  } else {
    // Whole pixels first: the edges are rounded, the size follows from them.
    const player::SRECT edges = rectangleToPixelRect(playerToplevel(self), value);
    // Since the edges are what is rounded, the size can differ from the script's: x = 0.5 with
    // width 1 has edges 0.5 and 1.5, which round to 0 and 2, so the width is 2. The subtraction is
    // in 64 bits because two int32 edges can lie further apart than an int32 holds.
    const double pixels[4] = {double(edges.xmin), double(edges.ymin),
                              double(int64_t(edges.xmax) - edges.xmin),
                              double(int64_t(edges.ymax) - edges.ymin)};
    node->setScrollRect(pixels);
  }
  node->invalidate(player::kChanged);
}

ScriptObject* DisplayRenderState::scale9Grid(MethodEnv*, ScriptObject* self) {
  player::SObject* node = coreNodeOf(self);
  if (!node || player::rectIsEmpty(node->props().scale9Grid)) return nullptr;
  const player::SRECT& g = node->props().scale9Grid;
  // The size comes from the twips, not from the edges already divided: edges of 30 and 80 read as
  // x = 1 and width = 50 / 20 = 2, though 80 / 20 - 30 / 20 would give 3. The 64-bit difference
  // cannot overflow.
  return playerToplevel(self)->newRectangle(g.xmin / 20, g.ymin / 20,
                                            int32_t((int64_t(g.xmax) - g.xmin) / 20),
                                            int32_t((int64_t(g.ymax) - g.ymin) / 20));
}

void DisplayRenderState::setScale9Grid(MethodEnv*, ScriptObject* self, ScriptObject* value) {
  player::SObject* node = coreNodeOf(self);
  if (!node) return;
  player::SRECT grid;
  // Null is stored as an empty grid, which the getter reads back as null.
  player::rectSetEmpty(&grid);
  PlayerToplevel* top = playerToplevel(self);
  if (value) grid = rectangleToTwipsRect(top, value);
  node->setScale9Grid(grid);
  node->invalidate(player::kChanged);
  if (!value) return;
  // The layout is tried under an identity matrix, the object's own put back.
  const player::MATRIX own = node->matrix();
  player::MATRIX identity;
  player::matrixSetIdentity(&identity, &top->playerCore()->parts().version);
  node->setMatrixPlain(identity);
  player::Scale9Layout layout;
  const bool laidOut = node->computeScale9Layout(&layout, grid);
  // Put back before the throw below; otherwise a refused grid would leave the object drawn under
  // the identity, without its position and scale.
  node->setMatrixPlain(own);
  if (!laidOut) top->throwArgumentError(kParametersInvalidError);
}

// ---- transform ----

ScriptObject* DisplayRenderState::transform(MethodEnv*, ScriptObject* self) {
  PlayerToplevel* top = playerToplevel(self);
  // Every read makes a new Transform over this object; none is kept here.
  return top->constructWithSignature(top->getClassById(p::cls::Transform), self);
}

void DisplayRenderState::setTransform(MethodEnv*, ScriptObject* self, ScriptObject* value) {
  checkNonNull(self, atomOf(value), "transform");
  // A value that does not implement the interface gives null here, and the assignment is then
  // ignored like one from an unbound source.
  auto* source = dynamic_cast<DisplayTransformSource*>(value);
  DisplayObject* from = source ? source->transformedObject() : nullptr;
  player::SObject* node = coreNodeOf(self);
  player::SObject* other = from ? from->coreObject() : nullptr;
  if (!node || !other) return;
  node->setMatrix(other->matrix());
  if (other->has3DTransform()) {
    // Runs only when the node has no 3D transform yet. It must come first, because the lines below
    // use the node's surface without a test.
    if (!node->has3DTransform()) {
      node->enable3D();
      node->propagate3DChange(node->find3DAncestor());
    }
    player::SurfaceThreeD* mine = surfaceOf(node)->ensureSurface3D();
    mine->matrix = surfaceOf(other)->m_surface3D->matrix;
    // The matrix is written straight into the record, so the change has to be marked by hand.
    mine->transformChanged = 1;
  } else if (auto* viewport = static_cast<player::Viewport3D*>(other->props().viewport3D)) {
    // The node gets a viewport of its own, made from the source's, so the two do not share one
    // object.
    node->setViewport3D(new player::Viewport3D(viewport));
  }
  node->setColorTransform(other->props().colorTransform);
  node->invalidate(player::kChanged);
}

// ---- the surface operations ----

coreplayer::Surface* DisplayRenderState::ensureSurface(DisplayObject* object) {
  player::SObject* node = object->coreObject();
  // Callers test the binding first, as setFilters does by returning early for an unbound object.
  PLUMO_DCHECK(node);
  if (coreplayer::Surface* surface = surfaceOf(node)) return surface;
  node->setSurface(new coreplayer::Surface(node->host(), node->getDisplayList()));
  return surfaceOf(node);
}

void DisplayRenderState::clearBlendShader(DisplayObject* object) {
  // The shader belongs to the script object, so it is released even when no node is bound; only
  // the interpreters need the node.
  gc::releaseRCPointer(&object->m_blendShader);
  if (player::SObject* node = object->coreObject()) node->freeShader();
}

void DisplayRenderState::redrawCachedSurface(DisplayObject* object, render::RasterContext* context) {
  player::SObject* node = object->coreObject();
  if (!node) return;
  player::DrawState parent;
  // Must run first: it fills the parent state, whose matrix and contents the redraw takes.
  node->ancestorDrawState(node, &parent, false, false);
  node->runPreRenderUpdate(parent.matrix, context, parent);
}

}  // namespace velmora
