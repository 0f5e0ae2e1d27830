/*
 * Gives interactive display objects their tab and focus properties, which are kept in the display
 * node behind the object. Getters read the node and fall back to a default when there is none;
 * setters then store nothing. tabEnabled goes through the seams as a flag addressed by name, while
 * tabIndex and focusRect sit in the node's own record. The two tab setters compare the old value
 * with the new and send a change event after the write.
 */
#include "player/classes/display/InteractiveObjectClasses.h"

#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/classes/display/DisplaySeams.h"
#include "player/display/SObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace p = abc::player;

namespace {

// Indexed by the numeric value of ClassicFlag, so the order has to match that enum.
constexpr const char* kClassicFlagNames[] = {"useHandCursor", "enabled", "trackAsMenu", "tabEnabled"};

// The focus rectangle's unset value in the node's record.
constexpr uint8_t kFocusRectUnset = 255;

}  // namespace

// ---- the classic-flag store ----

const char* classicFlagName(ClassicFlag flag) { return kClassicFlagNames[uint8_t(flag)]; }

void writeClassicFlag(DisplayObject* object, ClassicFlag flag, bool value) {
  if (player::SObject* node = object->coreObject())
    object->seams().writeClassicFlag(node, classicFlagName(flag), value);
}

// The default is also handed to the seam, so each caller decides what a missing value means.
bool readClassicFlag(DisplayObject* object, ClassicFlag flag, bool defaultValue) {
  player::SObject* node = object->coreObject();
  return node ? object->seams().readClassicFlag(node, classicFlagName(flag), defaultValue) : defaultValue;
}

// ---- InteractiveObject ----

InteractiveObject::InteractiveObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype) {
  checkInstantiable(kClassId);
}

InteractiveObject::~InteractiveObject() {
  gc::releaseRCPointer(&m_accessibilityImplementation);
  for (ScriptObject*& reference : m_references) gc::releaseRCPointer(&reference);
}

void InteractiveObject::constructInteractiveObject() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Only an object of exactly this class is refused; one of a subclass has other traits and
  // passes.
  if (traits() == top->instanceTraitsById(kClassId)) throwCannotInstantiate(top->getClassById(kClassId));
}

bool InteractiveObject::tabEnabledValue() {
  const bool sprite = static_cast<PlayerToplevel*>(toplevel())->isInstanceOfClassId(asAtom(), p::cls::Sprite);
  // The fallback is true only for a Sprite in button mode.
  return readClassicFlag(this, ClassicFlag::kTabEnabled, sprite && hasDisplayFlag(kButtonMode));
}

AotBool InteractiveObject::tabEnabled() { return tabEnabledValue(); }

void InteractiveObject::setTabEnabled(AotBool value) {
  // Read before the write, or the comparison would see the new value. Setting true on a Sprite
  // that already defaults to true sends no event.
  const bool before = tabEnabledValue();
  writeClassicFlag(this, ClassicFlag::kTabEnabled, value);
  if (before != bool(value)) dispatchChangeEvent("tabEnabledChange");
}

int32_t InteractiveObject::tabIndex() { return coreObject() ? coreObject()->props().tabIndex : -1; }

void InteractiveObject::setTabIndex(int32_t value) {
  // -1 is the value tabIndex reports without a node, so it skips the range check; -2 does not.
  if (value != -1) static_cast<PlayerToplevel*>(toplevel())->checkNonNegative(value, "tabIndex");
  player::SObject* node = coreObject();
  if (!node || node->props().tabIndex == value) return;
  node->setTabIndex(value);
  dispatchChangeEvent("tabIndexChange");
}

Atom InteractiveObject::focusRect() {
  const uint8_t stored = coreObject() ? coreObject()->props().focusRect : kFocusRectUnset;
  // Three states in one byte: 255 reads as null, 1 as true and anything else as false.
  if (stored == kFocusRectUnset) return kNullObjectAtom;
  return stored == 1 ? kTrueAtom : kFalseAtom;
}

void InteractiveObject::setFocusRect(Atom value) {
  player::SObject* node = coreObject();
  if (!node) return;
  if (atomIsNullOrUndefined(value)) node->setFocusRect(kFocusRectUnset);
  else node->setFocusRect(value == kTrueAtom ? 1 : 0);
}

void InteractiveObject::dispatchChangeEvent(const char* type) {
  // The event bubbles and cannot be cancelled.
  dispatchNativeEvent<"Sbb">(p::cls::Event, core()->internLatin1(type), true, false);
}

// ---- class objects ----

Atom InteractiveObjectClassBase::construct(int32_t argc, Atom* argv) {
  return constructUnlessPlayerOnly(this, m_timelineOnly, argc, argv);
}

ScriptObject* InteractiveObjectClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<InteractiveObject>(ivtable, ivtable, prototype);
}

// Refuses construction through the class object, whatever the arguments.
Atom InteractiveObjectClass::construct(int32_t, Atom*) { throwCannotInstantiate(this); }

}  // namespace velmora
