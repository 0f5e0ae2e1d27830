// The compiled members of pz.controls.RadioButtonGroup: the members in the
// order they joined, the one selected, and the registry of groups by name
// in the class's static table, dropping the memberless groups on every
// 20th group it makes.
//
// Invariants: the selection is null or a member, set only by the
// selection setter (which refuses null, non-members and the current
// selection) and cleared silently when that member leaves; the group
// changes no member's state itself, its change event does. A group holds
// its members strongly and the registry holds its groups, so a button that
// left the display list lives as long as its group stays registered.
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

using namespace components;

constexpr uint32_t kCleanUpEvery = 20;

ArrayObject* membersOf(MethodEnv* env, ScriptObject* self) {
  // The slot is typed Array, so whatever it holds is one.
  ScriptObject* members = objectSlot(self, slot::RadioButtonGroup_radioButtons);
  if (!members) aotThrowNullReceiver(env);
  return static_cast<ArrayObject*>(members);
}

ScriptObject* groupClass(MethodEnv* env) { return builtin::definitionByName(env, mn::RadioButtonGroup); }

// The registry, made empty on first use.
ScriptObject* registry(MethodEnv* env, ScriptObject* cls) {
  if (ScriptObject* groups = objectSlot(cls, slot::RadioButtonGroup_static_groups)) return groups;
  const Atom made = aotNewObject(env, 0, nullptr);
  storeSlot(cls, slot::RadioButtonGroup_static_groups, made);
  return asObject(made);
}

String* nameOf(MethodEnv* env, ScriptObject* group) {
  return builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::RadioButtonGroup_get_name, group));
}

void registerIn(MethodEnv* env, ScriptObject* cls, ScriptObject* group) {
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::RadioButtonGroup_static_registerGroup, cls,
                                                group);
}

int32_t indexOf(MethodEnv* env, ScriptObject* self, ScriptObject* button) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*>();
  return aotCallPropertyInt(env, mn::RadioButtonGroup_getRadioButtonIndex, self, kSig,
                            aotValues<kSig>(self, button).data());
}

void selectMember(MethodEnv* env, ScriptObject* self, ScriptObject* button) {
  aotSetPropertyObject(env, mn::RadioButtonGroup_get_selection, self, button);
}

}  // namespace

Atom Methods::RadioButtonGroup_ctor(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  storeSlot(self, slot::RadioButtonGroup__name, name ? name->asAtom() : kNullStringAtom);
  storeSlot(self, slot::RadioButtonGroup_radioButtons, env->toplevel()->arrayClass()->newArray(0)->asAtom());
  registerIn(env, groupClass(env), self);
  return kAtomUndefined;
}

// ---- membership ----

// A button of another name is renamed, and its setter comes back here
// through the group registered under the name. No duplicate check.
void Methods::RadioButtonGroup_addRadioButton(MethodEnv* env, ScriptObject* self, ScriptObject* button) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!button) aotThrowNullReceiver(env);
  String* own = builtin::stringOrNull(env, slotOf(self, slot::RadioButtonGroup__name));
  String* named = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::RadioButton_get_groupName, button));
  if (!(own == named || (own && named && own->equals(named)))) {
    aotSetPropertyString(env, mn::RadioButton_get_groupName, button, own);
    return;
  }
  const Atom member = button->asAtom();
  membersOf(env, self)->push(&member, 1);
  if (aotGetPropertyBoolean(env, mn::BaseButton_get_selected, button) == 1) selectMember(env, self, button);
}

// The first entry of the button goes; leaving as the selection clears it
// without an event and without touching the button.
void Methods::RadioButtonGroup_removeRadioButton(MethodEnv* env, ScriptObject* self, ScriptObject* button) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t index = indexOf(env, self, button);
  if (index != -1) {
    ArrayObject* members = membersOf(env, self);
    const uint32_t count = members->getLength();
    for (uint32_t i = uint32_t(index) + 1; i < count; ++i)
      members->setUintProperty(i - 1, members->getUintProperty(i));
    members->setLength(count - 1);
  }
  if (objectSlot(self, slot::RadioButtonGroup__selection) == button)
    storeSlot(self, slot::RadioButtonGroup__selection, kNullObjectAtom);
}

int32_t Methods::RadioButtonGroup_getRadioButtonIndex(MethodEnv* env, ScriptObject* self,
                                                      ScriptObject* button) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* members = membersOf(env, self);
  const Atom wanted = button ? button->asAtom() : kNullObjectAtom;
  for (uint32_t i = 0, count = members->getLength(); i < count; ++i)
    if (members->getUintProperty(i) == wanted) return int32_t(i);
  return -1;
}

ScriptObject* Methods::RadioButtonGroup_getRadioButtonAt(MethodEnv* env, ScriptObject* self, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* members = membersOf(env, self);
  if (index < 0 || uint32_t(index) >= members->getLength()) return nullptr;
  return builtin::coercedTo(env, cls::RadioButton, members->getUintProperty(uint32_t(index)));
}

int32_t Methods::RadioButtonGroup_get_numRadioButtons(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return int32_t(membersOf(env, self)->getLength());
}

// ---- selection ----

// The members hear the change and set their own flags.
void Methods::RadioButtonGroup_set_selection(MethodEnv* env, ScriptObject* self, ScriptObject* button) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!button || objectSlot(self, slot::RadioButtonGroup__selection) == button) return;
  if (indexOf(env, self, button) == -1) return;
  storeSlot(self, slot::RadioButtonGroup__selection, button->asAtom());
  dispatchBubbling(env, self, mn::plumoEvent, str::changeType);
}

Atom Methods::RadioButtonGroup_get_selectedData(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* selection = objectSlot(self, slot::RadioButtonGroup__selection);
  return selection ? aotGetPropertyAtom(env, mn::RadioButton_get_value, selection) : kNullObjectAtom;
}

// Loose equality, as script's ==: the string "1" finds the value 1.
void Methods::RadioButtonGroup_set_selectedData(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* members = membersOf(env, self);
  for (uint32_t i = 0; i < members->getLength(); ++i) {
    ScriptObject* member = asObject(members->getUintProperty(i));
    if (!member) aotThrowNullReceiver(env);
    if (atomEquals(env->core(), aotGetPropertyAtom(env, mn::RadioButton_get_value, member), value) !=
        kTrueAtom)
      continue;
    selectMember(env, self, member);
    return;
  }
}

// ---- the registry ----

// A group made here stays registered through the cleanup its making
// triggers, although it has no members yet.
ScriptObject* Methods::RadioButtonGroup_static_getGroup(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* groups = registry(env, self);
  ScriptObject* found =
      builtin::coercedTo(env, cls::RadioButtonGroup, groups->getAtomProperty(keyOf(env, name)));
  if (found) return found;
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
  const Atom owner = builtin::findDefinition(env, mn::RadioButtonGroup);
  ScriptObject* made =
      aotConstructProperty(env, mn::RadioButtonGroup, kSig, aotValues<kSig>(owner, name).data());
  const uint32_t count = atomToUint32(slotOf(self, slot::RadioButtonGroup_static_groupCount)) + 1;
  storeSlot(self, slot::RadioButtonGroup_static_groupCount, env->core()->uintToAtom(count));
  if (count % kCleanUpEvery == 0) {
    builtin::callBlockMethod<AotValueKind::kVoid>(env, method::RadioButtonGroup_static_cleanUpGroups, self);
    registerIn(env, self, made);
  }
  return made;
}

// A later group of the same name takes the entry; the earlier one keeps
// working for whoever holds it.
void Methods::RadioButtonGroup_static_registerGroup(MethodEnv* env, ScriptObject* self, ScriptObject* group) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* groups = registry(env, self);
  if (!group) aotThrowNullReceiver(env);
  groups->setAtomProperty(keyOf(env, nameOf(env, group)), group->asAtom());
}

// The names are taken first and the entries deleted after, so deleting
// never disturbs the walk over the table.
void Methods::RadioButtonGroup_static_cleanUpGroups(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* groups = registry(env, self);
  ArrayObject* names = env->toplevel()->arrayClass()->newArray(0);
  for (int32_t i = groups->nextNameIndex(0); i > 0; i = groups->nextNameIndex(i)) {
    const Atom key = groups->nextName(i);
    names->push(&key, 1);
  }
  for (uint32_t i = 0, count = names->getLength(); i < count; ++i) {
    const Atom key = names->getUintProperty(i);
    ScriptObject* group = asObject(groups->getAtomProperty(key));
    if (!group) continue;
    if (membersOf(env, group)->getLength() == 0) groups->deleteAtomProperty(key);
  }
}

}  // namespace velmora::abc::app
