/*
 * Passes most sprite work on to the object's node, the node's timeline and the player's pointer
 * input. The constructor binds a node, and timeline() derives from it the timeline that drags and
 * sound settings need; with no node, starting a drag does nothing and the sound getter answers
 * defaults. Both drag starts meet in beginDrag, which picks the pointer's or a touch drag by the
 * sign of the touch point. Sound values are fractions in scripts and whole percentages in the
 * timeline's state.
 */
#include "binding/display/SpriteClasses.h"

#include "binding/display/GraphicsClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplaySeams.h"
#include "binding/geom/GeometryConversions.h"
#include "player/core/PlayerParts.h"
#include "player/core/PointerInput.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The bytes the sampler counts for a sprite beyond the display object.
constexpr uint64_t kSpriteBytes = 160;

}  // namespace

void soundTransformToPercent(const double values[5], int32_t out[5]) {
  // Anything below a whole percent is lost: 0.755 gives 75.5, is stored as 75 and reads back as
  // 0.75.
  for (int i = 0; i < 5; ++i) out[i] = truncateToInteger(values[i] * 100.0);
}

void soundTransformFromPercent(const int32_t values[5], double out[5]) {
  for (int i = 0; i < 5; ++i) out[i] = values[i] / 100.0;
}

SpriteObject::SpriteObject(VTable* ivtable, ScriptObject* prototype) : ContainerObject(ivtable, prototype) {
  // A node is already bound here when the base constructor adopted a placed one; creating another
  // would replace that binding.
  if (coreObject()) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // When no node can be made the sprite stays unbound, which is why the other methods test
  // coreObject() or timeline().
  if (player::SObject* node = playerCore()->createSObject(this, nullptr, nullptr, top)) bindCoreObject(node);
}

SpriteObject::~SpriteObject() { gc::releaseRCPointer(&m_graphics); }

ScriptObject* SpriteObject::graphics() {
  // The counted field is stored through the barrier, and the destructor gives the reference back.
  if (!m_graphics) gc::writeBarrierRC(&m_graphics, createGraphicsFor(this));
  return m_graphics;
}

player::ScriptThread* SpriteObject::timeline() const {
  return coreObject() ? coreObject()->timeline() : nullptr;
}

uint64_t SpriteObject::byteSize() const { return DisplayObject::byteSize() + kSpriteBytes; }

// ---- flags ----

AotBool SpriteObject::useHandCursor() { return readClassicFlag(this, ClassicFlag::kUseHandCursor, true); }

void SpriteObject::setUseHandCursor(AotBool value) {
  // The player keeps no cached cursor word: the cursor follows the flag
  // at the next pointer move.
  writeClassicFlag(this, ClassicFlag::kUseHandCursor, value);
}

// ---- dragging ----

void SpriteObject::beginDrag(int32_t touchPointID, bool lockCenter, ScriptObject* bounds) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SRECT edges{};
  if (bounds) edges = rectangleToTruncatedPixelRect(top, bounds);
  player::PointerInput& pointer = playerCore()->parts().pointer;
  // The flag tells null bounds apart from a real rectangle of zeros, since edges is all zero in
  // both cases.
  const int32_t hasBounds = bounds ? 1 : 0;
  if (touchPointID < 0) {
    pointer.startDrag(timeline(), lockCenter, hasBounds, edges.xmin, edges.ymin, edges.xmax, edges.ymax);
    return;
  }
  pointer.startTouchDrag(touchPointID, timeline(), lockCenter, hasBounds, edges.xmin, edges.ymin, edges.xmax,
                         edges.ymax);
}

void SpriteObject::startDrag(AotBool lockCenter, ScriptObject* bounds) {
  if (!timeline()) return;
  beginDrag(-1, lockCenter, bounds);
}

void SpriteObject::stopDrag() { playerCore()->parts().pointer.stopDrag(); }

void SpriteObject::startTouchDrag(int32_t touchPointID, AotBool lockCenter, ScriptObject* bounds) {
  // A negative id must stop here, because beginDrag would take it for the pointer's drag.
  if (!timeline() || touchPointID < 0) return;
  beginDrag(touchPointID, lockCenter, bounds);
}

void SpriteObject::stopTouchDrag(int32_t touchPointID) {
  playerCore()->parts().pointer.stopTouchDrag(touchPointID);
}

ScriptObject* SpriteObject::dropTarget() {
  player::SObject* node = coreObject();
  if (!node) return nullptr;
  return dynamic_cast<ScriptObject*>(node->props().dropTargetObject);
}

// ---- the sound transform ----

ScriptObject* SpriteObject::soundTransform() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::ScriptThread* t = timeline();
  // Reading asks only for a state that already exists, while the setter goes through soundState().
  const player::SoundState* state = t ? t->existingSoundState() : nullptr;
  if (!state) return seams().newSoundTransform(top, nullptr);
  double values[5];
  soundTransformFromPercent(state->transform, values);
  // The object is filled from a local copy, so changing it leaves the timeline's sound alone until
  // a script assigns it back.
  return seams().newSoundTransform(top, values);
}

void SpriteObject::setSoundTransform(ScriptObject* value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!value) top->throwTypeError(kNullParameterError, core()->internLatin1("soundTransform"));
  player::ScriptThread* t = timeline();
  if (!t) return;
  double values[5];
  // The script object is read in full before the state is touched, so an error raised here leaves
  // the old percentages.
  seams().readSoundTransform(top, value, values);
  soundTransformToPercent(values, t->soundState()->transform);
}

// ---- the children the timeline placed ----

void SpriteObject::constructChildren() {
  PlayerAvmCore* c = playerCore();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SObject* node = coreObject();
  for (player::SObject* child = node ? node->firstChild() : nullptr; child;) {
    // The construction may change the list: the next sibling is read after it.
    if (child->getScriptObject()) {
      child = child->nextSibling();
      continue;
    }
    ScriptObject* made = c->createScriptObject(child, true);
    // Automatically named children get an object but no property on the sprite, since only a given
    // instance name is meant for scripts to look up.
    if (made && !child->hasFlag(player::kAutomaticName)) {
      if (String* name = seams().nameString(*c, child->name())) {
        const Utf8StringCopy text(c->internString(name));
        top->setPublicProperty(asAtom(), text.c_str(), made->asAtom());
      }
    }
    child = child->nextSibling();
  }
  // Reached with an empty list or no node as well, so the bit records that the pass ended, not
  // that children were made.
  setDisplayFlag(kChildrenConstructed, true);
}

// ---- the class object ----

ScriptObject* SpriteClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The first ivtable is for createSized itself; the second and the prototype go on to the
  // constructor.
  return ScriptObject::createSized<SpriteObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
