// The compiled members of pz.controls.RadioButton: a label button that is
// always a toggle and never repeats, a member of the group registered under
// its group name, selected only through that group (or directly without
// one), with the arrow keys moving focus and selection around the group
// and the space bar selecting it.
//
// Invariants: the background is the invisible 100 x 100 shape made in
// configUI for the button's whole life (drawBackground draws nothing), laid
// out to span icon and label with the text padding around them; the
// button listens weakly to its group's change event while it is a member;
// a member is never deselected directly, only by its group's change event.
#include <algorithm>
#include <cmath>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;
using Kind = StyleDefault::Kind;

constexpr int32_t kLeftKey = 37, kUpKey = 38, kRightKey = 39, kDownKey = 40;

constexpr StyleDefault kRadioButtonStyles[] = {
    {str::icon, Kind::kNull, 0},
    PLUMO_BUTTON_STATES(PLUMO_STATE_STYLE, RadioButton, Icon),
    PLUMO_FOCUS_RECT_UNSET,
    PLUMO_LABEL_TEXT_STYLES,
};

ScriptObject* groupOf(ScriptObject* self) { return objectSlot(self, slot::RadioButton__group); }

// The label button's selection as it reads: false while the toggle is off.
bool readsSelected(MethodEnv* env, ScriptObject* self) {
  return builtin::callBlockMethod<AotValueKind::kBoolean>(env, method::LabelButton_get_selected, self) == 1;
}
void storeSelected(MethodEnv* env, ScriptObject* self, bool value) {
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_set_selected, self, AotBool(value));
}

ScriptObject* selectionOf(MethodEnv* env, ScriptObject* group) {
  return asObject(aotGetPropertyAtom(env, mn::RadioButtonGroup_get_selection, group));
}
void selectInGroup(MethodEnv* env, ScriptObject* group, ScriptObject* button) {
  aotSetPropertyObject(env, mn::RadioButtonGroup_get_selection, group, button);
}

template <AotValueKind K, class... A>
AotValueNativeT<K> callFor(MethodEnv* env, uint32_t name, ScriptObject* receiver, A... values) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, A...>();
  const auto words = aotValues<kSig>(receiver, values...);
  if constexpr (K == AotValueKind::kInt) return aotCallPropertyInt(env, name, receiver, kSig, words.data());
  else return aotCallPropertyObject(env, name, receiver, kSig, words.data());
}

double styleNumber(MethodEnv* env, ScriptObject* self, uint32_t style) {
  return atomToNumber(styleValue(env, self, blockString(env, style)));
}
// Math.max and Math.min of two Numbers: NaN when either is.
double largerOf(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }
double smallerOf(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }

// Focus, and the selection when asked, moved one member at a time in the
// direction (+1 or -1) around the group to the first enabled member; this
// button itself is visited last, so with every other member disabled it
// keeps the focus. Passed members that are not the selection make this
// button the selection.
void walkGroup(MethodEnv* env, ScriptObject* self, int32_t direction, bool moveSelection) {
  ScriptObject* group = groupOf(self);
  if (!group) return;
  if (ScriptObject* manager = asObject(aotGetPropertyAtom(env, mn::UIComponent_get_focusManager, self)))
    aotSetPropertyBoolean(env, mn::showFocusIndicator, manager, AotBool(1));
  const int32_t start =
      callFor<AotValueKind::kInt>(env, mn::RadioButtonGroup_getRadioButtonIndex, group, self);
  if (start == -1) return;
  const int32_t count = aotGetPropertyInt(env, mn::RadioButtonGroup_get_numRadioButtons, group);
  int32_t index = start;
  do {
    index += direction;
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    ScriptObject* member =
        callFor<AotValueKind::kObject>(env, mn::RadioButtonGroup_getRadioButtonAt, group, index);
    if (member && aotGetPropertyBoolean(env, mn::UIComponent_get_enabled, member) == 1) {
      if (moveSelection) selectInGroup(env, group, member);
      callVoid(env, mn::UIComponent_setFocus, member);
      return;
    }
    if (moveSelection && member != selectionOf(env, group)) selectInGroup(env, group, self);
    callVoid(env, mn::UIComponent_drawFocus, self, AotBool(1));
  } while (index != start);
}

}  // namespace

Atom Methods::RadioButton_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return storeDefaultStyles(env, self, slot::RadioButton_static_defaultStyles, kRadioButtonStyles);
}

Atom Methods::RadioButton_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  storeSlot(self, slot::LabelButton_mode, blockString(env, str::borderMode)->asAtom());
  aotSetPropertyString(env, mn::RadioButton_get_groupName, self,
                       builtin::stringOrNull(env, slotOf(self, slot::RadioButton_defaultGroupName)));
  return kAtomUndefined;
}

// The label button's toggle turned on directly: its click flip runs before
// handleClick, both at priority 0.
void Methods::RadioButton_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_configUI, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_set_toggle, self, AotBool(1));
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
  const Atom owner = builtin::findDefinition(env, mn::plumoShape);
  ScriptObject* shape = aotConstructProperty(env, mn::plumoShape, kSig, aotValues<kSig>(owner).data());
  ScriptObject* graphics = aotGetPropertyObject(env, mn::graphics, shape);
  if (!graphics) aotThrowNullReceiver(env);
  callVoid(env, mn::beginFill, graphics, 0u, 0.0);
  callVoid(env, mn::drawRect, graphics, 0.0, 0.0, 100.0, 100.0);
  callVoid(env, mn::endFill, graphics);
  storeSlot(self, slot::BaseButton_background, shape->asAtom());
  addChildAt(env, self, shape, 0);
  listen(env, self, str::clickType, boundMethod(env, self, mn::RadioButton_handleClick), true);
}

// ---- toggle, repeat and selection ----

AotBool Methods::RadioButton_get_toggle(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return AotBool(1);
}

void Methods::RadioButton_set_toggle(MethodEnv* env, ScriptObject* self, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
  const Atom owner = builtin::findDefinition(env, mn::Error);
  ScriptObject* error = aotConstructProperty(
      env, mn::Error, kSig, aotValues<kSig>(owner, blockString(env, str::toggleRefused)).data());
  aotThrow(env, error->asAtom());
}

AotBool Methods::RadioButton_get_autoRepeat(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return AotBool(0);
}

void Methods::RadioButton_set_autoRepeat(MethodEnv* env, ScriptObject* self, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

AotBool Methods::RadioButton_get_selected(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return AotBool(readsSelected(env, self));
}

// Only true acts: a member is deselected by its group alone.
void Methods::RadioButton_set_selected(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!value || readsSelected(env, self)) return;
  if (ScriptObject* group = groupOf(self)) selectInGroup(env, group, self);
  else storeSelected(env, self, true);
}

// ---- membership ----

String* Methods::RadioButton_get_groupName(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* group = groupOf(self);
  if (!group) return nullptr;
  return builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::RadioButtonGroup_get_name, group));
}

// Leaving and joining again under the same name moves the button to the
// end of its group. The listener follows addRadioButton, so a selected
// button joining hears none of the change it causes.
void Methods::RadioButton_set_groupName(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ScriptObject* old = groupOf(self)) {
    callVoid(env, mn::RadioButtonGroup_removeRadioButton, old, self);
    unlisten(env, old, str::changeType, boundMethod(env, self, mn::RadioButton_handleChange));
  }
  ScriptObject* group = nullptr;
  if (value)
    group = builtin::callBlockMethod<AotValueKind::kObject>(
        env, method::RadioButtonGroup_static_getGroup, builtin::definitionByName(env, mn::RadioButtonGroup),
        value);
  storeSlot(self, slot::RadioButton__group, group ? group->asAtom() : kNullObjectAtom);
  if (!group) return;
  callVoid(env, mn::RadioButtonGroup_addRadioButton, group, self);
  listen(env, group, str::changeType, boundMethod(env, self, mn::RadioButton_handleChange), true);
}

void Methods::RadioButton_set_group(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!value) aotThrowNullReceiver(env);
  aotSetPropertyString(
      env, mn::RadioButton_get_groupName, self,
      builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::RadioButtonGroup_get_name, value)));
}

// Every member stores whether it is the selection and tells of it, changed
// or not.
void Methods::RadioButton_handleChange(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* group = groupOf(self);
  if (!group) aotThrowNullReceiver(env);
  storeSelected(env, self, selectionOf(env, group) == self);
  dispatchBubbling(env, self, mn::plumoEvent, str::changeType);
}

void Methods::RadioButton_handleClick(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ScriptObject* group = groupOf(self)) dispatchBubbling(env, group, mn::plumoMouseEvent, str::clickType);
}

// ---- keys ----

// The arrows walk the group (with Ctrl the focus alone) and go no further;
// the space bar selects on its press and holds the toggle off until its
// release, so the label button's click on release asks for no change.
void Methods::RadioButton_keyDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t key = aotGetPropertyInt(env, mn::keyCode, event);
  if (key == kDownKey || key == kUpKey || key == kLeftKey || key == kRightKey) {
    const AotBool move = AotBool(aotGetPropertyBoolean(env, mn::ctrlKey, event) != 1);
    const bool next = key == kDownKey || key == kRightKey;
    builtin::callBlockMethod<AotValueKind::kVoid>(
        env, next ? method::RadioButton_setNext : method::RadioButton_setPrev, self, move);
    callVoid(env, mn::stopPropagation, event);
    return;
  }
  if (key == kSpaceKey) {
    builtin::callBlockMethod<AotValueKind::kVoid>(env, method::RadioButton_setThis, self);
    storeSlot(self, slot::LabelButton__toggle, kFalseAtom);
  }
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_keyDownHandler, self, event);
}

void Methods::RadioButton_keyUpHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_keyUpHandler, self, event);
  if (aotGetPropertyInt(env, mn::keyCode, event) == kSpaceKey &&
      !atomToBoolean(slotOf(self, slot::LabelButton__toggle)))
    storeSlot(self, slot::LabelButton__toggle, kTrueAtom);
}

void Methods::RadioButton_setPrev(MethodEnv* env, ScriptObject* self, AotBool moveSelection) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  walkGroup(env, self, -1, moveSelection);
}

void Methods::RadioButton_setNext(MethodEnv* env, ScriptObject* self, AotBool moveSelection) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  walkGroup(env, self, 1, moveSelection);
}

void Methods::RadioButton_setThis(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* group = groupOf(self);
  if (!group) {
    storeSelected(env, self, true);
    return;
  }
  if (selectionOf(env, group) != self) selectInGroup(env, group, self);
}

// ---- drawing ----

void Methods::RadioButton_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_draw, self);
}

void Methods::RadioButton_drawBackground(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// The label button's places, then the icon and label pulled together with
// the text padding between and the background sized around them; only
// "left" reads the button's own width.
void Methods::RadioButton_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_drawLayout, self);
  const uint32_t kX = mn::UIComponent_get_x, kY = mn::UIComponent_get_y;
  const uint32_t kWidth = mn::UIComponent_get_width, kHeight = mn::UIComponent_get_height;
  const double tp = styleNumber(env, self, str::textPadding);
  ScriptObject* icon = objectSlot(self, slot::LabelButton_icon);
  ScriptObject* field = objectSlot(self, slot::LabelButton_textField);
  ScriptObject* background = objectSlot(self, slot::BaseButton_background);
  if (!icon || !field || !background) aotThrowNullReceiver(env);
  String* placement = builtin::stringOrNull(env, slotOf(self, slot::LabelButton__labelPlacement));
  const auto placedAs = [&](uint32_t name) { return placement && placement->equals(blockString(env, name)); };
  const auto taller = [&] { return largerOf(numberOf(env, field, kHeight), numberOf(env, icon, kHeight)); };
  if (placedAs(str::rightPlacement)) {
    putNumber(env, icon, kX, tp);
    putNumber(env, field, kX, numberOf(env, icon, kX) + numberOf(env, icon, kWidth) + tp);
    putNumber(env, background, kWidth, numberOf(env, field, kX) + numberOf(env, field, kWidth) + tp);
    putNumber(env, background, kHeight, taller() + 2 * tp);
  } else if (placedAs(str::left)) {
    const double width = numberOf(env, self, kWidth), iconWidth = numberOf(env, icon, kWidth);
    putNumber(env, icon, kX, width - iconWidth - tp);
    putNumber(env, field, kX, width - iconWidth - 2 * tp - numberOf(env, field, kWidth));
    putNumber(env, background, kWidth, numberOf(env, field, kWidth) + numberOf(env, icon, kWidth) + 3 * tp);
    putNumber(env, background, kHeight, taller() + 2 * tp);
  } else if (placedAs(str::top) || placedAs(str::bottom)) {
    putNumber(env, background, kWidth,
              largerOf(numberOf(env, field, kWidth), numberOf(env, icon, kWidth)) + 2 * tp);
    putNumber(env, background, kHeight,
              numberOf(env, field, kHeight) + numberOf(env, icon, kHeight) + 3 * tp);
  }
  putNumber(env, background, kX, smallerOf(numberOf(env, icon, kX) - tp, numberOf(env, field, kX) - tp));
  putNumber(env, background, kY, smallerOf(numberOf(env, icon, kY) - tp, numberOf(env, field, kY) - tp));
}

// The frame surrounds the background, not the button's nominal size.
void Methods::RadioButton_drawFocus(MethodEnv* env, ScriptObject* self, AotBool focused) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_drawFocus, self, focused);
  ScriptObject* frame = objectSlot(self, slot::UIComponent_uiFocusRect);
  if (!focused || !frame) return;
  ScriptObject* background = objectSlot(self, slot::BaseButton_background);
  if (!background) aotThrowNullReceiver(env);
  const double p = styleNumber(env, self, str::focusRectPadding);
  putNumber(env, frame, mn::UIComponent_get_x, numberOf(env, background, mn::UIComponent_get_x) - p);
  putNumber(env, frame, mn::UIComponent_get_y, numberOf(env, background, mn::UIComponent_get_y) - p);
  putNumber(env, frame, mn::UIComponent_get_width,
            numberOf(env, background, mn::UIComponent_get_width) + 2 * p);
  putNumber(env, frame, mn::UIComponent_get_height,
            numberOf(env, background, mn::UIComponent_get_height) + 2 * p);
}

void Methods::RadioButton_initializeAccessibility(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runAccessibilityHook(env,
                       slotOf(builtin::definitionByName(env, mn::RadioButton),
                              slot::RadioButton_static_createAccessibilityImplementation),
                       self);
}

// The table itself, merged with no base class's.
Atom Methods::RadioButton_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotOf(self, slot::RadioButton_static_defaultStyles);
}

}  // namespace velmora::abc::app
