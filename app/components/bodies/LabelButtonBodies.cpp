// The compiled members of pz.controls.LabelButton: the base button with a
// label in a dynamic, unselectable text field made once, an icon of the
// state's icon style, the label placed against the icon ("top", "bottom",
// "left", anything else as "right"; centred both ways without an icon),
// the toggle whose click flips the selected state, and the space bar's
// press and release.
//
// Invariants: children from the bottom are the skin, the icon (index 1)
// and the text field; the field is sized from textWidth and textHeight
// plus the 4-pixel gutter; positions are whole pixels (floor of v + 0.5).
// A space release with no press before it restores "up", not a null state.
#include <algorithm>
#include <cmath>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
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

// The icon styles default to null or unset, so a button draws no icon until one is set.
// textPadding is in pixels, and drawLayout uses it both at the button's edges and between icon and
// label.
constexpr StyleDefault kLabelButtonStyles[] = {
    {str::icon, Kind::kNull, 0},       PLUMO_BUTTON_STATES(PLUMO_STATE_UNSET, Icon),
    {str::textFormat, Kind::kNull, 0}, {str::disabledTextFormat, Kind::kNull, 0},
    {str::textPadding, Kind::kInt, 5}, {str::embedFonts, Kind::kFalse, 0},
};

// Halves go up, also below zero: 14.5 gives 15 and -2.5 gives -2, where std::round would give -3.
// Negative places occur when the content is larger than the button.
double nearest(double v) { return std::floor(v + 0.5); }

ScriptObject* labelField(ScriptObject* self) { return objectSlot(self, slot::LabelButton_textField); }

// Two nulls are the same text, but null and an empty string are not.
bool sameText(String* a, String* b) { return a == b || (a && b && a->equals(b)); }

bool isEnabled(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyBoolean(env, mn::UIComponent_get_enabled, self) == 1;
}

// The value when it is a TextFormat, else null.
ScriptObject* asTextFormat(MethodEnv* env, Atom value) {
  return isInstanceOf(env, value, mn::plumoTextFormat) ? asObject(value) : nullptr;
}

void setTextFormat(MethodEnv* env, ScriptObject* field, ScriptObject* format) {
  callVoid(env, mn::setTextFormat, field, format);
}

int32_t keyOfEvent(MethodEnv* env, ScriptObject* event) { return aotGetPropertyInt(env, mn::keyCode, event); }

}  // namespace

// Here self is the class object. LabelButton_static_getStyleDefinition reads the table back from
// the same slot.
Atom Methods::LabelButton_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return storeDefaultStyles(env, self, slot::LabelButton_static_defaultStyles, kLabelButtonStyles);
}

// The base's setup runs first. The field is then added on top, which lets drawIcon later slip the
// icon beneath it at index 1.
void Methods::LabelButton_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_configUI, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
  const Atom owner = builtin::findDefinition(env, mn::plumoTextField);
  ScriptObject* field = aotConstructProperty(env, mn::plumoTextField, kSig, aotValues<kSig>(owner).data());
  storeSlot(self, slot::LabelButton_textField, field->asAtom());
  aotSetPropertyString(env, mn::type, field, blockString(env, str::dynamicType));
  aotSetPropertyBoolean(env, mn::selectable, field, AotBool(0));
  callVoid(env, mn::addChild, self, field);
}

// ---- properties ----

// The field refuses a null text (2007) after the label is stored.
void Methods::LabelButton_set_label(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::LabelButton__label, value ? value->asAtom() : kNullStringAtom);
  ScriptObject* field = labelField(self);
  if (!field) aotThrowNullReceiver(env);
  // The comparison is with the field's present text, not with the previous label. Assigning "OK"
  // where the field already shows "OK" dispatches no label change, though both invalidations below
  // still happen.
  if (!sameText(builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::text, field)), value)) {
    aotSetPropertyString(env, mn::text, field, value);
    dispatchComponentEvent(env, self, str::labelChangeType, false);
  }
  // A new text changes the measured size, and the styles kind makes the next draw run
  // drawTextFormat again over the new characters.
  invalidateKind(env, self, str::size);
  invalidateKind(env, self, str::styles);
}

void Methods::LabelButton_set_labelPlacement(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The name is stored unchecked. drawLayout compares it with the names it knows, so null or an
  // unknown name lays out as "right". Only the layout reads it, hence the size kind alone.
  storeSlot(self, slot::LabelButton__labelPlacement, value ? value->asAtom() : kNullStringAtom);
  invalidateKind(env, self, str::size);
}

// Turning the toggle off clears the selection first, while the toggle
// still makes that a visible change.
void Methods::LabelButton_set_toggle(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The slot is read instead of the getter because the getter reports false whenever the toggle is
  // off. A selection stored while the toggle was off is therefore cleared here too.
  if (!value && atomToBoolean(slotOf(self, slot::BaseButton__selected)))
    aotSetPropertyBoolean(env, mn::BaseButton_get_selected, self, AotBool(0));
  storeSlot(self, slot::LabelButton__toggle, value ? kTrueAtom : kFalseAtom);
  // The same bound method must serve both calls, since a listener is removed only when it matches
  // the one that was added.
  ScriptObject* flip = boundMethod(env, self, mn::LabelButton_toggleSelected);
  if (value) listen(env, self, str::clickType, flip, true);
  else unlisten(env, self, str::clickType, flip);
  invalidateKind(env, self, str::state);
}

// The click listener that set_toggle installs. Both the read and the write go by property name, so
// a subclass's accessors decide what a flip means: a selected RadioButton is asked for false and
// ignores it. The change event is dispatched even when the setter kept the old value.
void Methods::LabelButton_toggleSelected(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const AotBool selected = aotGetPropertyBoolean(env, mn::BaseButton_get_selected, self);
  aotSetPropertyBoolean(env, mn::BaseButton_get_selected, self, AotBool(!selected));
  dispatchBubbling(env, self, mn::plumoEvent, str::changeType);
}

// Only a toggle shows its selection; the flag is kept either way.
AotBool Methods::LabelButton_get_selected(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return AotBool(atomToBoolean(slotOf(self, slot::LabelButton__toggle)) &&
                 atomToBoolean(slotOf(self, slot::BaseButton__selected)));
}

void Methods::LabelButton_set_selected(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The flag is stored even with the toggle off, where nothing visible changes and no redraw is
  // asked for. If the toggle is turned on later, set_toggle invalidates the state and the stored
  // selection appears.
  storeSlot(self, slot::BaseButton__selected, value ? kTrueAtom : kFalseAtom);
  if (atomToBoolean(slotOf(self, slot::LabelButton__toggle))) invalidateKind(env, self, str::state);
}

// ---- drawing ----

// The focus and the final validation are the component base's own pass.
void Methods::LabelButton_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Text written straight into the field is overwritten here by the stored label. This goes
  // through the label setter and comes before the tests below, so the kinds it invalidates are
  // handled in this same pass.
  String* label = builtin::stringOrNull(env, slotOf(self, slot::LabelButton__label));
  ScriptObject* field = labelField(self);
  if (field && !sameText(builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::text, field)), label))
    aotSetPropertyString(env, mn::LabelButton_get_label, self, label);
  if (isInvalid(env, self, str::styles, str::state)) {
    // The order matters: the skin has to be in place before the icon is added at index 1, or the
    // icon could end up above the text field. The calls go by name, so overrides such as
    // RadioButton's empty drawBackground take effect.
    callVoid(env, mn::BaseButton_drawBackground, self);
    callVoid(env, mn::LabelButton_drawIcon, self);
    callVoid(env, mn::LabelButton_drawTextFormat, self);
    // A new icon or text format changes the measurements, so the size is marked invalid just
    // before the test that leads to the layout.
    callVoid(env, mn::UIComponent_invalidate, self, blockString(env, str::size), AotBool(0));
  }
  if (isInvalid(env, self, str::size)) callVoid(env, mn::BaseButton_drawLayout, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_draw, self);
}

// With no icon style for the state nor "icon", the icon shown stays.
void Methods::LabelButton_drawIcon(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* old = objectSlot(self, slot::LabelButton_icon);
  // The style for the current state wins, and the plain "icon" style is only the fallback.
  Atom value = styleValue(env, self, stateStyleName(env, self, str::iconSuffix));
  if (absent(value)) value = styleValue(env, self, blockString(env, str::icon));
  if (!absent(value)) {
    ScriptObject* made = displayObjectInstance(env, self, value);
    // A style that yields no display object empties the slot, so the old icon is removed below and
    // none replaces it.
    storeSlot(self, slot::LabelButton_icon, made ? made->asAtom() : kNullObjectAtom);
  }
  ScriptObject* icon = objectSlot(self, slot::LabelButton_icon);
  if (icon) addChildAt(env, self, icon, 1);
  // When the style gives back the object already shown, old and icon are the same, and removing it
  // would take away the icon just placed.
  if (old && old != icon) removeChild(env, self, old);
}

// The base component's default format first, over the whole text, then
// the button's own format of the state over it.
void Methods::LabelButton_drawTextFormat(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const bool enabled = isEnabled(env, self);
  // This asks the UIComponent class for its defaults, not this button's style table, so a format
  // set on the button does not affect the base format.
  ScriptObject* defaults = asObject(builtin::callBlockMethod<AotValueKind::kAtom>(
      env, method::UIComponent_static_getStyleDefinition, builtin::definitionByName(env, mn::UIComponent)));
  if (!defaults) aotThrowNullReceiver(env);
  String* baseName = blockString(env, enabled ? str::defaultTextFormat : str::defaultDisabledTextFormat);
  ScriptObject* base = asTextFormat(env, defaults->getAtomProperty(keyOf(env, baseName)));
  ScriptObject* field = labelField(self);
  if (!field) aotThrowNullReceiver(env);
  setTextFormat(env, field, base);
  String* ownName = blockString(env, enabled ? str::textFormat : str::disabledTextFormat);
  ScriptObject* format = asTextFormat(env, styleValue(env, self, ownName));
  // A TextFormat changes only the properties it sets, so an own format with just bold set keeps
  // the font and size of the base format applied before it.
  if (format) setTextFormat(env, field, format);
  else format = base;
  // setTextFormat affects only the characters present now; the default format covers text assigned
  // to the field later.
  aotSetPropertyObject(env, mn::defaultTextFormat, field, format);
  callVoid(env, mn::LabelButton_setEmbedFont, self);
}

Atom Methods::LabelButton_setEmbedFont(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom value = styleValue(env, self, blockString(env, str::embedFonts));
  // With the style absent the field keeps its current embedFonts setting.
  if (absent(value)) return kAtomUndefined;
  ScriptObject* field = labelField(self);
  if (!field) aotThrowNullReceiver(env);
  aotSetPropertyBoolean(env, mn::embedFonts, field, AotBool(atomToBoolean(value)));
  return kAtomUndefined;
}

// The label against the icon in the placement; the icon keeps its centre
// across the placement's axis. In "left" and "right" the field keeps its
// text height even where the button is lower.
void Methods::LabelButton_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* field = labelField(self);
  if (!field) aotThrowNullReceiver(env);
  ScriptObject* icon = objectSlot(self, slot::LabelButton_icon);
  const uint32_t kWidth = mn::UIComponent_get_width, kHeight = mn::UIComponent_get_height;
  const uint32_t kX = mn::UIComponent_get_x, kY = mn::UIComponent_get_y;
  const double padding = atomToNumber(styleValue(env, self, blockString(env, str::textPadding)));
  String* placement = builtin::stringOrNull(env, slotOf(self, slot::LabelButton__labelPlacement));
  String* mode = builtin::stringOrNull(env, slotOf(self, slot::LabelButton_mode));
  // Without an icon, "center" mode borrows the "top" branch, which also caps the label's height.
  // Only the local variable changes; the stored placement stays.
  if (!icon && sameText(mode, blockString(env, str::center))) placement = blockString(env, str::top);
  const auto placedAs = [&](uint32_t name) { return sameText(placement, blockString(env, name)); };
  const double width = numberOf(env, self, kWidth), height = numberOf(env, self, kHeight);

  // The field gets its full text height first because the "left" and "right" branch never sets a
  // height and centres on this one.
  putNumber(env, field, kHeight, numberOf(env, field, mn::textHeight) + 4);
  const double textWidth = numberOf(env, field, mn::textWidth) + 4;
  const double textHeight = numberOf(env, field, mn::textHeight) + 4;
  // These two include the padding: a 16-pixel icon with padding 5 counts as 21. Without an icon
  // they are 0, and the formulas below reduce to plain centring.
  const double iconWidth = icon ? numberOf(env, icon, kWidth) + padding : 0;
  const double iconHeight = icon ? numberOf(env, icon, kHeight) + padding : 0;
  String* label = builtin::stringOrNull(env, slotOf(self, slot::LabelButton__label));
  if (!label) aotThrowNullReceiver(env);
  const bool shown = label->length() > 0;
  aotSetPropertyBoolean(env, mn::visible, field, AotBool(shown));
  // The icon is centred on both axes first. Each branch below then moves it along one axis only,
  // and with an empty label it simply stays in the centre.
  if (icon) {
    putNumber(env, icon, kX, nearest((width - numberOf(env, icon, kWidth)) / 2));
    putNumber(env, icon, kY, nearest((height - numberOf(env, icon, kHeight)) / 2));
  }
  if (!shown) {
    putNumber(env, field, kWidth, 0);
    putNumber(env, field, kHeight, 0);
  } else if (placedAs(str::bottom) || placedAs(str::top)) {
    const bool bottom = placedAs(str::bottom);
    // The label shrinks to the width left between the paddings, and the clamp keeps it from going
    // negative in a button narrower than both.
    const double labelWidth = std::max(0.0, std::min(textWidth, width - 2 * padding));
    const double labelHeight = textHeight < height - 2 ? textHeight : height - 2;
    putNumber(env, field, kWidth, labelWidth);
    putNumber(env, field, kHeight, labelHeight);
    putNumber(env, field, kX, nearest((width - labelWidth) / 2));
    const double fieldHeight = numberOf(env, field, kHeight);
    // For height 60, label height 20, icon 16 and padding 5, the group starts at (60 - 20 - 21) /
    // 2 = 9.5. "top" puts the field at 10 and the icon at 10 + 20 + 5 = 35; "bottom" puts the
    // field at 30.5, rounded to 31, and the icon at 31 - 21 = 10.
    putNumber(env, field, kY, nearest((height - fieldHeight - iconHeight) / 2 + (bottom ? iconHeight : 0)));
    if (icon) {
      const double fieldY = numberOf(env, field, kY);
      putNumber(
          env, icon, kY,
          bottom ? nearest(fieldY - iconHeight) : nearest(fieldY + numberOf(env, field, kHeight) + padding));
    }
  } else {
    const bool left = placedAs(str::left);
    const double labelWidth = std::max(0.0, std::min(textWidth, width - iconWidth - 2 * padding));
    putNumber(env, field, kWidth, labelWidth);
    // For width 100, label width 50, icon 16 and padding 5, the group starts at (100 - 50 - 21) /
    // 2 = 14.5. "left" puts the field at 15 and the icon at 15 + 50 + 5 = 70; "right" puts the
    // field at 35.5, rounded to 36, and the icon at 36 - 21 = 15.
    putNumber(env, field, kX, nearest((width - labelWidth - iconWidth) / 2 + (left ? 0 : iconWidth)));
    putNumber(env, field, kY, nearest((height - numberOf(env, field, kHeight)) / 2));
    if (icon) {
      const double fieldX = numberOf(env, field, kX);
      putNumber(env, icon, kX, left ? nearest(fieldX + labelWidth + padding) : nearest(fieldX - iconWidth));
    }
  }
  // The base's layout is called by method number; a call by name would come back to this override
  // or a subclass's.
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::BaseButton_drawLayout, self);
}

// ---- keys and accessibility ----

// A key repeated by the keyboard keeps the first saved state and presses again.
void Methods::LabelButton_keyDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!isEnabled(env, self) || keyOfEvent(env, event) != kSpaceKey) return;
  // During a repeat the mouse state is already "down". Saving it again would make the release
  // restore "down" and leave the button looking pressed.
  if (absent(slotOf(self, slot::LabelButton_oldMouseState)))
    storeSlot(self, slot::LabelButton_oldMouseState, slotOf(self, slot::BaseButton_mouseState));
  callVoid(env, mn::BaseButton_setMouseState, self, blockString(env, str::down));
  callVoid(env, mn::BaseButton_startPress, self);
}

void Methods::LabelButton_keyUpHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!isEnabled(env, self) || keyOfEvent(env, event) != kSpaceKey) return;
  String* saved = builtin::stringOrNull(env, slotOf(self, slot::LabelButton_oldMouseState));
  callVoid(env, mn::BaseButton_setMouseState, self, saved ? saved : blockString(env, str::up));
  // Clearing the saved state lets the next press save afresh.
  storeSlot(self, slot::LabelButton_oldMouseState, kNullStringAtom);
  callVoid(env, mn::BaseButton_endPress, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
  const Atom owner = builtin::findDefinition(env, mn::plumoMouseEvent);
  ScriptObject* click = aotConstructProperty(env, mn::plumoMouseEvent, kSig,
                                             aotValues<kSig>(owner, blockString(env, str::clickType)).data());
  // The key press has no mouse click of its own, so one is made here. Its listeners,
  // toggleSelected among them, run inside this call, before a subclass's handler continues;
  // RadioButton relies on that to keep its toggle off during the click.
  callVoid(env, mn::dispatchEvent, self, click);
}

// The hook is read from the LabelButton class on each call, not from the instance.
void Methods::LabelButton_initializeAccessibility(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runAccessibilityHook(env,
                       slotOf(builtin::definitionByName(env, mn::LabelButton),
                              slot::LabelButton_static_createAccessibilityImplementation),
                       self);
}

Atom Methods::LabelButton_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom base = builtin::callBlockMethod<AotValueKind::kAtom>(
      env, method::BaseButton_static_getStyleDefinition, builtin::definitionByName(env, mn::BaseButton));
  return mergedStyles(env, slotOf(self, slot::LabelButton_static_defaultStyles), base);
}

}  // namespace velmora::abc::app
