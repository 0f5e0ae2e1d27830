// The compiled members of pz.controls.listClasses.ImageCell, the tile
// list's default renderer: a cell renderer that shows its tile's picture
// through a loader inside the image padding and its label centred near the
// bottom on a translucent white band over the picture. A cell recycled for
// the same source does not load it again; a load error reaches the cell's
// listeners as the cell's own "ioError".
//
// Invariant: the band and the label field are children of the cell
// exactly while the label is not empty, the field above the band and both
// above the picture.
#include <cstdint>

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
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::app {

namespace {

using namespace components;

// A style taken `as Number`: anything but a Number counts as 0.
double numberStyle(MethodEnv* env, ScriptObject* self, uint32_t name) {
  const Atom value = styleValue(env, self, blockString(env, name));
  return atomIsNumber(value) ? atomToNumber(value) : 0;
}

ScriptObject* loaderOf(MethodEnv* env, ScriptObject* self) {
  ScriptObject* loader = objectSlot(self, slot::ImageCell_loader);
  if (!loader) aotThrowNullReceiver(env);
  return loader;
}

bool hasChild(MethodEnv* env, ScriptObject* self, ScriptObject* child) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*>();
  return aotCallPropertyBoolean(env, mn::contains, self, kSig, aotValues<kSig>(self, child).data()) == 1;
}

}  // namespace

Atom Methods::ImageCell_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr StyleDefault kStyles[] = {{str::imagePadding, StyleDefault::Kind::kInt, 1}};
  storeSlot(self, slot::ImageCell_static_defaultStyles, kNullObjectAtom);
  const Atom styles = newStyleTable(env, kStyles);
  asObject(styles)->setAtomProperty(keyOf(env, blockString(env, str::textOverlayAlpha)),
                                    env->core()->doubleToAtom(0.7));
  storeSlot(self, slot::ImageCell_static_defaultStyles, styles);
  return kAtomUndefined;
}

// A new table on every call.
Atom Methods::ImageCell_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom cell = builtin::callBlockMethod<AotValueKind::kAtom>(
      env, method::CellRenderer_static_getStyleDefinition, builtin::definitionByName(env, mn::CellRenderer));
  return mergedStyles(env, slotOf(self, slot::ImageCell_static_defaultStyles), cell);
}

// The loader comes after the base constructor, above the text field.
Atom Methods::ImageCell_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  ScriptObject* loader = newNamed(env, mn::UILoader);
  storeSlot(self, slot::ImageCell_loader, loader->asAtom());
  listen(env, loader, str::ioErrorType, boundMethod(env, self, mn::ImageCell_handleErrorEvent), true);
  aotSetPropertyBoolean(env, mn::autoLoad, loader, AotBool(1));
  aotSetPropertyBoolean(env, mn::scaleContent, loader, AotBool(1));
  callVoid(env, mn::addChild, self, loader);
  return kAtomUndefined;
}

void Methods::ImageCell_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_configUI, self);
  ScriptObject* band = newNamed(env, mn::plumoShape);
  storeSlot(self, slot::ImageCell_textOverlay, band->asAtom());
  ScriptObject* graphics = aotGetPropertyObject(env, mn::graphics, band);
  if (!graphics) aotThrowNullReceiver(env);
  callVoid(env, mn::beginFill, graphics, 0xFFFFFFu);
  callVoid(env, mn::drawRect, graphics, 0.0, 0.0, 100.0, 100.0);
  callVoid(env, mn::endFill, graphics);
}

void Methods::ImageCell_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::LabelButton_draw, self);
}

// The label from the record, then its source unless the loader already has
// it; a record that is no TileListData fails with 1009 after the label.
void Methods::ImageCell_set_listData(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::CellRenderer__listData, value ? value->asAtom() : kNullObjectAtom);
  if (!value) aotThrowNullReceiver(env);
  aotSetPropertyString(env, mn::LabelButton_get_label, self,
                       builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::ListData_get_label, value)));
  if (!isInstanceOf(env, value->asAtom(), mn::TileListData)) aotThrowNullReceiver(env);
  const Atom source = aotGetPropertyAtom(env, mn::TileListData_get_source, value);
  if (!atomToBoolean(
          atomEquals(env->core(), aotGetPropertyAtom(env, mn::ImageCell_get_source, self), source)))
    aotSetPropertyAtom(env, mn::ImageCell_get_source, self, source);
}

ScriptObject* Methods::ImageCell_get_listData(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return objectSlot(self, slot::CellRenderer__listData);
}

Atom Methods::ImageCell_get_source(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return aotGetPropertyAtom(env, mn::source, loaderOf(env, self));
}

void Methods::ImageCell_set_source(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotSetPropertyAtom(env, mn::source, loaderOf(env, self), value);
}

// The loader is resized when either dimension differs, so it never keeps
// a stale size.
void Methods::ImageCell_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const uint32_t kWidth = mn::UIComponent_get_width, kHeight = mn::UIComponent_get_height;
  const uint32_t kX = mn::UIComponent_get_x, kY = mn::UIComponent_get_y;
  const double p = numberStyle(env, self, str::imagePadding);
  ScriptObject* loader = loaderOf(env, self);
  callVoid(env, mn::move, loader, p, p);
  const double width = numberOf(env, self, kWidth) - 2 * p, height = numberOf(env, self, kHeight) - 2 * p;
  if (numberOf(env, loader, kWidth) != width || numberOf(env, loader, kHeight) != height)
    callVoid(env, mn::UIComponent_setSize, loader, width, height);
  callVoid(env, mn::UIComponent_drawNow, loader);
  String* label = builtin::stringOrNull(env, slotOf(self, slot::LabelButton__label));
  ScriptObject* field = objectSlot(self, slot::LabelButton_textField);
  ScriptObject* band = objectSlot(self, slot::ImageCell_textOverlay);
  if (!field || !band) aotThrowNullReceiver(env);
  if (!label || label->length() == 0) {
    if (hasChild(env, self, field)) removeChild(env, self, field);
    if (hasChild(env, self, band)) removeChild(env, self, band);
  } else {
    const double t = numberStyle(env, self, str::textPadding);
    putNumber(env, field, kWidth,
              mathMin(numberOf(env, self, kWidth) - 2 * t, numberOf(env, field, mn::textWidth) + 5));
    putNumber(env, field, kHeight, numberOf(env, field, mn::textHeight) + 5);
    putNumber(env, field, kX, mathMax(t, numberOf(env, self, kWidth) / 2 - numberOf(env, field, kWidth) / 2));
    putNumber(env, field, kY, numberOf(env, self, kHeight) - numberOf(env, field, kHeight) - t);
    putNumber(env, band, kX, p);
    putNumber(env, band, kHeight, numberOf(env, field, kHeight) + 2 * t);
    putNumber(env, band, kY, numberOf(env, self, kHeight) - numberOf(env, band, kHeight) - p);
    putNumber(env, band, kWidth, numberOf(env, self, kWidth) - 2 * p);
    putNumber(env, band, mn::alpha, numberStyle(env, self, str::textOverlayAlpha));
    callVoid(env, mn::addChild, self, band);
    callVoid(env, mn::addChild, self, field);
  }
  ScriptObject* background = objectSlot(self, slot::BaseButton_background);
  if (!background) aotThrowNullReceiver(env);
  putNumber(env, background, kWidth, numberOf(env, self, kWidth));
  putNumber(env, background, kHeight, numberOf(env, self, kHeight));
}

// The loader's error again, from the cell.
void Methods::ImageCell_handleErrorEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::dispatchEvent, self, event);
}

}  // namespace velmora::abc::app
