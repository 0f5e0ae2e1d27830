// The compiled members of the list renderer classes: ListData and
// TileListData, the read-only records a list hands each renderer, and
// CellRenderer, the default renderer: a label button with the toggle on
// that never toggles itself (its list sets `selected`), a skin of its
// state, the "icon" instance style from its list data, and a layout of its
// own: the icon at the left, the label after it, both centred vertically
// by integer halving.
//
// Invariant: a record's slots are written by its constructor alone, in the
// constructor's order, unchecked and uncopied.
#include <cmath>
#include <cstdint>
#include <limits>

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

constexpr StyleDefault kCellRendererStyles[] = {
    PLUMO_BUTTON_STATES(PLUMO_STATE_STYLE, CellRenderer, Skin),
    PLUMO_LABEL_TEXT_STYLES,
};

Atom textOrNull(String* text) { return text ? text->asAtom() : kNullStringAtom; }
Atom objectOrNull(ScriptObject* object) { return object ? object->asAtom() : kNullObjectAtom; }

// The integer half used for centring: ToInt32, an arithmetic shift right
// by one (halving toward negative infinity); Math.round keeps the integer.
double half(double distance) { return double(doubleToInt32(distance) >> 1); }

// Math.max(0, value): NaN stays NaN.
double atLeastZero(double value) {
  return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : (value > 0 ? value : 0);
}

// The record's slots from the constructor's arguments, in their order.
void storeRecord(MethodEnv* env, ScriptObject* self, String* label, Atom icon, ScriptObject* owner,
                 uint32_t index, uint32_t row, uint32_t column) {
  AvmCore* core = env->core();
  storeSlot(self, slot::ListData__label, textOrNull(label));
  storeSlot(self, slot::ListData__icon, orNull(icon));
  storeSlot(self, slot::ListData__owner, objectOrNull(owner));
  storeSlot(self, slot::ListData__index, core->uintToAtom(index));
  storeSlot(self, slot::ListData__row, core->uintToAtom(row));
  storeSlot(self, slot::ListData__column, core->uintToAtom(column));
}

}  // namespace

// ---- ListData, TileListData ----

Atom Methods::ListData_ctor(MethodEnv* env, ScriptObject* self, String* label, Atom icon, ScriptObject* owner,
                            uint32_t index, uint32_t row, uint32_t col) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  storeRecord(env, self, label, icon, owner, index, row, col);
  return kAtomUndefined;
}

// The source comes third, before the owner.
Atom Methods::TileListData_ctor(MethodEnv* env, ScriptObject* self, String* label, Atom icon, Atom source,
                                ScriptObject* owner, uint32_t index, uint32_t row, uint32_t col) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  Atom argv[] = {self->asAtom(),          textOrNull(label),     orNull(icon),         objectOrNull(owner),
                 core->uintToAtom(index), core->uintToAtom(row), core->uintToAtom(col)};
  aotConstructSuper(env, argv, 7);
  storeSlot(self, slot::TileListData__source, orNull(source));
  return kAtomUndefined;
}

// ---- CellRenderer ----

Atom Methods::CellRenderer_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::CellRenderer_static_defaultStyles, kNullObjectAtom);
  return storeDefaultStyles(env, self, slot::CellRenderer_static_defaultStyles, kCellRendererStyles);
}

// The same table every time, not merged with the label button's.
Atom Methods::CellRenderer_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotOf(self, slot::CellRenderer_static_defaultStyles);
}

Atom Methods::CellRenderer_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::CellRenderer__data, kNullObjectAtom);
  constructSuper(env, self);
  aotSetPropertyBoolean(env, mn::LabelButton_get_toggle, self, AotBool(1));
  aotSetPropertyBoolean(env, mn::UIComponent_get_focusEnabled, self, AotBool(0));
  return kAtomUndefined;
}

void Methods::CellRenderer_setSize(MethodEnv* env, ScriptObject* self, double width, double height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_setSize, self, width, height);
}

// A null record is kept, then reading its label fails with 1009, leaving
// the label and the icon style as they were.
void Methods::CellRenderer_set_listData(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::CellRenderer__listData, objectOrNull(value));
  if (!value) aotThrowNullReceiver(env);
  aotSetPropertyString(env, mn::LabelButton_get_label, self,
                       builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::ListData_get_label, value)));
  const Atom icon = aotGetPropertyAtom(env, mn::ListData_get_icon, value);
  callVoid(env, mn::UIComponent_setStyle, self, blockString(env, str::icon), icon);
}

AotBool Methods::CellRenderer_get_selected(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::callBlockMethod<AotValueKind::kBoolean>(env, method::LabelButton_get_selected, self);
}

void Methods::CellRenderer_set_selected(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_set_selected, self, value);
}

// A click neither flips the selection nor sends a change: the list selects.
void Methods::CellRenderer_toggleSelected(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// The icon textPadding from the left, the text textPadding after it (or
// from the left), as wide as leaves textPadding on its right and never
// below 0; an empty label hides the field where it was. The placement is
// not used.
void Methods::CellRenderer_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const uint32_t kWidth = mn::UIComponent_get_width, kHeight = mn::UIComponent_get_height;
  const uint32_t kX = mn::UIComponent_get_x, kY = mn::UIComponent_get_y;
  const double padding = atomToNumber(styleValue(env, self, blockString(env, str::textPadding)));
  const double width = numberOf(env, self, kWidth), height = numberOf(env, self, kHeight);
  double textLeft = 0;
  if (ScriptObject* icon = objectSlot(self, slot::LabelButton_icon)) {
    putNumber(env, icon, kX, padding);
    putNumber(env, icon, kY, half(height - numberOf(env, icon, kHeight)));
    textLeft = numberOf(env, icon, kWidth) + padding;
  }
  String* label = builtin::stringOrNull(env, slotOf(self, slot::LabelButton__label));
  ScriptObject* field = objectSlot(self, slot::LabelButton_textField);
  if (!label || !field) aotThrowNullReceiver(env);
  const bool shown = label->length() > 0;
  aotSetPropertyBoolean(env, mn::visible, field, AotBool(shown));
  if (shown) {
    putNumber(env, field, kWidth, atLeastZero(width - textLeft - 2 * padding));
    putNumber(env, field, kHeight, numberOf(env, field, mn::textHeight) + 4);
    putNumber(env, field, kX, textLeft + padding);
    putNumber(env, field, kY, half(height - numberOf(env, field, kHeight)));
  }
  ScriptObject* background = objectSlot(self, slot::BaseButton_background);
  if (!background) aotThrowNullReceiver(env);
  putNumber(env, background, kWidth, width);
  putNumber(env, background, kHeight, height);
}

}  // namespace velmora::abc::app
