// The compiled members of pz.controls.Button: the label button with an
// emphasized border, the "emphasizedSkin" made again at every pass with
// invalid styles or size, "emphasizedPadding" pixels outside the button and
// above every other child, and a focus rectangle moved out by the same
// padding while the button is emphasized.
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

using namespace components;
using Kind = StyleDefault::Kind;

constexpr StyleDefault kButtonStyles[] = {
    {str::emphasizedSkin, Kind::kText, str::Button_emphasizedSkin},
    {str::emphasizedPadding, Kind::kInt, 2},
};

// The rectangle's box: x and y at -offset, the size the button's plus
// twice the offset.
void placeAround(MethodEnv* env, ScriptObject* self, ScriptObject* shown, double offset) {
  aotSetPropertyNumber(env, mn::UIComponent_get_y, shown, -offset);
  aotSetPropertyNumber(env, mn::UIComponent_get_x, shown, -offset);
  aotSetPropertyNumber(env, mn::UIComponent_get_width, shown,
                       aotGetPropertyNumber(env, mn::UIComponent_get_width, self) + 2 * offset);
  aotSetPropertyNumber(env, mn::UIComponent_get_height, shown,
                       aotGetPropertyNumber(env, mn::UIComponent_get_height, self) + 2 * offset);
}

}  // namespace

Atom Methods::Button_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return storeDefaultStyles(env, self, slot::Button_static_defaultStyles, kButtonStyles);
}

// A redraw of the styles is asked for even when the value is unchanged.
void Methods::Button_set_emphasized(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::Button__emphasized, value ? kTrueAtom : kFalseAtom);
  invalidateKind(env, self, str::styles);
}

void Methods::Button_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isInvalid(env, self, str::styles) || isInvalid(env, self, str::size))
    callVoid(env, mn::Button_drawEmphasized, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_draw, self);
  ScriptObject* border = objectSlot(self, slot::Button_emphasizedBorder);
  if (!border) return;
  callVoid(env, mn::setChildIndex, self, border, aotGetPropertyInt(env, mn::numChildren, self) - 1);
}

void Methods::Button_drawEmphasized(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ScriptObject* old = objectSlot(self, slot::Button_emphasizedBorder)) removeChild(env, self, old);
  storeSlot(self, slot::Button_emphasizedBorder, kNullObjectAtom);
  if (!atomToBoolean(slotOf(self, slot::Button__emphasized))) return;
  const Atom skin = styleValue(env, self, blockString(env, str::emphasizedSkin));
  ScriptObject* border = absent(skin) ? nullptr : displayObjectInstance(env, self, skin);
  if (!border) return;
  storeSlot(self, slot::Button_emphasizedBorder, border->asAtom());
  addChildAt(env, self, border, 0);
  placeAround(env, self, border,
              atomToNumber(styleValue(env, self, blockString(env, str::emphasizedPadding))));
}

// The rectangle of the base moves out by the emphasis padding while the
// button is emphasized; the offset is the focus padding (2 when unset)
// plus that, added as script adds an untyped value.
void Methods::Button_drawFocus(MethodEnv* env, ScriptObject* self, AotBool focused) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_drawFocus, self, focused);
  ScriptObject* shown = objectSlot(self, slot::UIComponent_uiFocusRect);
  if (!focused || !shown) return;
  AvmCore* core = env->core();
  double extra = atomToNumber(styleValue(env, self, blockString(env, str::emphasizedPadding)));
  if (extra < 0 || !atomToBoolean(slotOf(self, slot::Button__emphasized))) extra = 0;
  Atom padding = styleValue(env, self, blockString(env, str::focusRectPadding));
  if (atomIsNull(padding)) padding = core->intToAtom(2);
  placeAround(env, self, shown, atomToNumber(atomAdd(core, padding, core->doubleToAtom(extra))));
}

void Methods::Button_initializeAccessibility(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  runAccessibilityHook(env,
                       slotOf(builtin::definitionByName(env, mn::Button),
                              slot::Button_static_createAccessibilityImplementation),
                       self);
}

Atom Methods::Button_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom labelStyles = builtin::callBlockMethod<AotValueKind::kAtom>(
      env, method::LabelButton_static_getStyleDefinition, builtin::definitionByName(env, mn::LabelButton));
  return mergedStyles(env, labelStyles, slotOf(self, slot::Button_static_defaultStyles));
}

}  // namespace velmora::abc::app
